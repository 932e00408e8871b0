#!/bin/sh
# Starts the installer that lies beside this script, from whatever folder the
# user is in:  sh <release folder>/install.sh
#
# Sticks and discs are often mounted so that their files are not executable
# (FAT sticks: only .exe, .com and .bat names; ISO 9660 without Rock Ridge:
# nothing). The program is then started through the system's dynamic loader,
# the one its own ELF header names, which maps it like any library. The
# program finds its release folder itself, however it was started.
#
# Before the start the loader lists what the program and its X11 platform
# plugin would load, without running them. When that cannot work, the user
# reads first one sentence that says why (the runtime/ folder did not come
# along whole, the system lacks a library every desktop has, or its C or C++
# library is older than the program needs), and the loader's own lines below
# it when they are few; when they are many (an old system yields dozens),
# how to see them:  sh install.sh --details
# runtime/manifest.txt, written when the runtime is staged, names the files
# of runtime/ and the library versions they need.
#
# Plain POSIX sh with the tools of a minimal system (od, dd): no readelf.

say() {
    printf 'install.sh: %s\n' "$*" >&2
}

details=no
[ "${1-}" = --details ] && details=yes

# The folder this script really lies in: links to the script are followed, so
# a link placed elsewhere still finds the release. (The trailing "." keeps a
# name that ends in a line break whole through the command substitution.)
unset CDPATH
script=$0
case $script in
*/*) ;;
*) script=./$script ;;
esac
if resolved=$(readlink -f -- "$script" 2>/dev/null && echo .); then
    script=${resolved%?.}
fi
folder=$(cd -P -- "${script%/*}/" 2>/dev/null && pwd -P && echo .) || {
    say "cannot enter the folder of $script"
    exit 1
}
program=${folder%?.}/qvx-installer

# The loader takes $ORIGIN (where the program's run path finds runtime/lib)
# from the path it is given, without following links: give it the real file.
if resolved=$(readlink -f -- "$program" 2>/dev/null && echo .); then
    program=${resolved%?.}
fi
runtime=${program%/*}/runtime
# Qt loads it with dlopen once the program runs; the loader's list of the
# program alone would not show what it needs.
platform_plugin=plugins/platforms/libqxcb.so

if [ ! -f "$program" ]; then
    say "the installer $program is missing"
    exit 1
fi
if [ ! -r "$program" ]; then
    say "the installer $program cannot be read"
    exit 1
fi

# The bytes ($2 of them) at offset $1 of the program, as decimal numbers.
program_bytes() {
    od -A n -v -t u1 -j "$1" -N "$2" -- "$program"
}

# Sets $value to the unsigned little-endian number of the bytes given.
little_endian() {
    value=0 weight=1
    for byte; do
        value=$((value + byte * weight))
        weight=$((weight * 256))
    done
}

# The interpreter entry (PT_INTERP) of a 64-bit little-endian ELF file: the
# program headers start at e_phoff (offset 32), e_phnum of them (offset 56),
# e_phentsize bytes each (offset 54); an entry's type is at 0, its file offset
# at 8, its size (the terminating NUL included) at 32. The header and the
# table are read with one od each: every process counts on this road.
find_interpreter() {
    # shellcheck disable=SC2046 # one word per byte
    set -- $(program_bytes 0 64)
    if [ "$#" -lt 64 ] || [ "$1 $2 $3 $4 $5 $6" != "127 69 76 70 2 1" ]; then
        say "$program is not a 64-bit little-endian ELF program"
        exit 1
    fi
    shift 32
    little_endian "$1" "$2" "$3" "$4" "$5" "$6" "$7" "$8"
    headers=$value
    shift 22
    little_endian "$1" "$2"
    size=$value
    little_endian "$3" "$4"
    count=$value
    # shellcheck disable=SC2046 # one word per byte
    set -- $(program_bytes "$headers" $((size * count)))
    interpreter=
    i=0
    while [ "$i" -lt "$count" ] && [ "$size" -ge 40 ] && [ "$#" -ge "$size" ]; do
        little_endian "$1" "$2" "$3" "$4"
        if [ "$value" -eq 3 ]; then
            shift 8
            little_endian "$1" "$2" "$3" "$4" "$5" "$6" "$7" "$8"
            offset=$value
            shift 24
            little_endian "$1" "$2" "$3" "$4" "$5" "$6" "$7" "$8"
            interpreter=$(dd if="$program" bs=1 skip="$offset" count=$((value - 1)) 2>/dev/null)
            break
        fi
        shift "$size"
        i=$((i + 1))
    done
    if [ -z "$interpreter" ]; then
        say "$program names no dynamic loader"
        exit 1
    fi
    if [ ! -f "$interpreter" ]; then
        say "the dynamic loader $interpreter that $program needs is missing on this system"
        exit 1
    fi
}

# Whether the dotted version $1 is lower than $2 (2.31 < 2.35, 3.4.9 < 3.4.28).
lower() {
    a=$1. b=$2.
    while [ -n "$a$b" ]; do
        x=${a%%.*} y=${b%%.*}
        [ "${x:-0}" -lt "${y:-0}" ] && return 0
        [ "${x:-0}" -gt "${y:-0}" ] && return 1
        a=${a#*.} b=${b#*.}
    done
    return 1
}

# Reads runtime/manifest.txt: the versions needed ($glibc, $glibcxx), where
# they are met ($systems), and the listed files that are gone ($gone, the
# first of them; $gone_count).
read_manifest() {
    while read -r key value; do
        case $key in
        glibc) glibc=$value ;;
        glibcxx) glibcxx=$value ;;
        systems) systems=$value ;;
        file)
            # The name, without the length and checksum after it.
            value=${value%% *}
            if [ ! -f "$runtime/$value" ]; then
                gone_count=$((gone_count + 1))
                gone=${gone:-$value}
            fi
            ;;
        esac
    done <"$runtime/manifest.txt"
}

# The first file of runtime/ that is not as the manifest lists it (its length
# and POSIX checksum, as cksum prints them), with how it differs: "NAME is
# cut short" or "NAME is damaged". Nothing when every listed file is whole or
# the manifest gives no lengths. Read only once the start has failed.
altered_file() {
    while read -r key name length sum; do
        [ "$key" = file ] && [ -n "$sum" ] && [ -f "$runtime/$name" ] || continue
        # shellcheck disable=SC2046 # cksum prints "SUM LENGTH"
        set -- $(cksum <"$runtime/$name" 2>/dev/null)
        [ "${1-}" = "$sum" ] && [ "${2-}" = "$length" ] && continue
        if [ -n "${2-}" ] && [ "$2" -lt "$length" ]; then
            echo "$name is cut short"
        else
            echo "$name is damaged"
        fi
        return
    done <"$runtime/manifest.txt"
}

# Keeps in the variable named $1 the higher of its version and $2.
keep_highest() {
    eval "current=\$$1"
    if [ -z "$current" ] || lower "$current" "$2"; then
        eval "$1=\$2"
    fi
}

# Sorts the loader's list ($report) into what stops the start: the libraries
# not found ($missing, the first of them; $missing_count), the highest symbol
# versions of the C and C++ libraries not found ($glibc_short, $glibcxx_short;
# $cxx_library is the C++ library that lacks one, $cxx_symbol the first symbol
# version it lacks, CXXABI_ ones included), another system library too old
# ($old_library, lacking $old_symbol), a file of runtime/ from another build
# ($mixed, lacking $mixed_symbol), a file of runtime/ the loader cannot use
# ($damaged: a copy cut short), and a program the medium does not let the
# loader map ($unmappable). $complaints keeps the loader's
# lines ($complaint_count of them).
sort_report() {
    complaints='' complaint_count=0 missing_names=' ' missing='' missing_count=0
    glibc_short='' glibcxx_short='' cxx_library='' cxx_symbol='' old_library='' old_symbol=''
    mixed='' mixed_symbol='' unmappable='' damaged=''
    while IFS= read -r line; do
        # The loader lists what it finds on lines that start with a tab;
        # anything else is a complaint.
        case $line in
        "	"*" => not found")
            set -f
            # shellcheck disable=SC2086 # split off the leading tab
            set -- ${line%% => not found}
            set +f
            # Listed once for each library that needs it.
            case $missing_names in *" $1 "*) continue ;; esac
            missing_names="$missing_names$1 "
            missing=${missing:-$1} missing_count=$((missing_count + 1))
            line="$1 => not found"
            ;;
        "	"*) continue ;;
        *": version \`"*"' not found"*)
            symbol=${line#*: version \`} symbol=${symbol%%\'*}
            library=${line%%: version \`*} library=${library##*: }
            case $symbol in
            GLIBC_*) keep_highest glibc_short "${symbol#GLIBC_}" ;;
            GLIBCXX_* | CXXABI_*)
                cxx_library=$library cxx_symbol=${cxx_symbol:-$symbol}
                case $symbol in GLIBCXX_*) keep_highest glibcxx_short "${symbol#GLIBCXX_}" ;; esac
                ;;
            *)
                case $library in
                "$runtime/"*) mixed=${mixed:-${library#"$runtime/"}} mixed_symbol=${mixed_symbol:-$symbol} ;;
                *) old_library=${old_library:-$library} old_symbol=${old_symbol:-$symbol} ;;
                esac
                ;;
            esac
            ;;
        *"failed to map segment"*) unmappable=yes ;;
        *"error while loading shared libraries: $runtime/"*)
            damaged=${line#*": $runtime/"} damaged=${damaged%%: *}
            ;;
        *"from LD_PRELOAD cannot be preloaded"*) damaged=$platform_plugin ;;
        "") continue ;;
        esac
        complaints="$complaints
  $line"
        complaint_count=$((complaint_count + 1))
    done <<EOF
$report
EOF
}

# The version of this system's GNU C library, or nothing.
system_glibc() {
    version=$(getconf GNU_LIBC_VERSION 2>/dev/null) || return 0
    echo "${version##* }"
}

# The GLIBCXX version of the C++ library at $1: libstdc++.so.6.0.N has
# GLIBCXX_3.4.N.
system_glibcxx() {
    file=$(readlink -f -- "$1" 2>/dev/null) || return 0
    case $file in
    *libstdc++.so.6.0.[0-9]*) echo "3.4.${file##*.so.6.0.}" ;;
    esac
}

# The one sentence that says why the installer cannot start, or nothing when
# the loader's list shows no reason.
reason() {
    newer=
    [ -n "$systems" ] && newer=" ($systems and later have it)"
    if [ -n "$unmappable" ]; then
        echo "the installer could not be started (see the loader's message below)."
        echo "If the medium is mounted with noexec, copy the release folder to a local disk and run install.sh there."
    elif [ -n "$missing" ] && [ ! -d "$runtime" ]; then
        echo "the release's folder $runtime/ is missing; the installer needs it beside itself (the release folder must be copied whole)."
    elif [ -n "$gone" ]; then
        if [ "$gone_count" -gt 1 ]; then gone="$gone and $((gone_count - 1)) more of its files are"; else gone="$gone is"; fi
        echo "the release's folder $runtime/ is incomplete: $gone missing (the release folder must be copied whole)."
    elif [ -n "$damaged" ]; then
        echo "the release's folder $runtime/ is incomplete: $damaged is damaged (the release folder must be copied whole)."
    elif [ -n "$mixed" ]; then
        echo "the release's folder $runtime/ is mixed up: $mixed lacks $mixed_symbol, which the rest needs (the release folder must be copied whole, from one release)."
    elif [ "$traced" -eq 135 ] && [ -n "$altered" ]; then
        # SIGBUS: a mapped file ends before its own headers say it does.
        echo "the release's folder $runtime/ is incomplete: $altered (the release folder must be copied whole)."
    elif [ "$traced" -eq 135 ]; then
        echo "a file of the release is cut short or cannot be read (the dynamic loader stopped with a bus error): the release folder must be copied whole."
    elif [ -n "$missing" ] && [ ! -f "$runtime/manifest.txt" ]; then
        echo "the release's folder $runtime/ is incomplete: its manifest.txt is missing (the release folder must be copied whole)."
    elif [ -n "$glibc_short" ]; then
        needed=${glibc:-$glibc_short}
        lower "$needed" "$glibc_short" && needed=$glibc_short
        have=$(system_glibc)
        echo "this system's GNU C library is ${have:+version $have, }older than the $needed the installer needs$newer."
    elif [ -n "$cxx_symbol" ]; then
        needed=${glibcxx:-$glibcxx_short}
        [ -n "$glibcxx_short" ] && lower "$needed" "$glibcxx_short" && needed=$glibcxx_short
        needed=${needed:+GLIBCXX_$needed}
        have=$(system_glibcxx "$cxx_library")
        echo "this system's C++ library ${have:+has GLIBCXX_$have, }older than the ${needed:-$cxx_symbol} the installer needs$newer."
    elif [ -n "$old_library" ]; then
        echo "this system's ${old_library##*/} is older than the one the installer needs (it lacks $old_symbol)."
    elif [ -n "$missing" ]; then
        more=
        [ "$missing_count" -gt 1 ] && more=" and $((missing_count - 1)) more"
        echo "this system lacks $missing$more of the libraries every Linux desktop has: it looks like a system without a desktop, which the installer needs."
    fi
}

# Has the loader list what the program and the platform plugin would load
# (LD_TRACE_LOADED_OBJECTS: nothing runs), and says why they cannot start when
# the list shows it, with the loader's lines below; ends the script then.
# Fails when the program could not even be listed, for no reason it knows.
check_start() {
    # A loader that crashes (a bus error) would have the shell say so first:
    # its status tells it, and the shell's own word goes nowhere. "exec" spares
    # a process.
    exec 3>&2 2>/dev/null
    if [ -f "$runtime/$platform_plugin" ]; then
        # LD_PRELOAD splits at blanks: the plugin is named from its own folder.
        report=$(cd "$runtime/${platform_plugin%/*}" &&
            LD_PRELOAD=./${platform_plugin##*/} LD_TRACE_LOADED_OBJECTS=1 exec "$@" 3>&- 2>&1)
    else
        report=$(LD_TRACE_LOADED_OBJECTS=1 exec "$@" 3>&- 2>&1)
    fi
    traced=$?
    exec 2>&3 3>&-
    # A good start pays no more than that: every line the loader wrote is a
    # library it found (those start with a tab), and the platform plugin was
    # in the list when the release has a runtime.
    case $report in
    *"not found"* | [!"	"]* | *"
"[!"	"]*) ;;
    *)
        if [ "$traced" -eq 0 ] && { [ ! -d "$runtime" ] || [ -f "$runtime/$platform_plugin" ]; }; then
            return 0
        fi
        ;;
    esac
    sort_report
    gone='' gone_count=0 glibc='' glibcxx='' systems=''
    altered=''
    if [ -f "$runtime/manifest.txt" ]; then
        read_manifest
        [ "$traced" -eq 135 ] && altered=$(altered_file)
    fi
    sentence=$(reason)
    if [ -z "$sentence" ]; then
        # Not run at all (the loader the program names is missing, say):
        # the road through the loader says why.
        [ "$traced" -eq 126 ] || [ "$traced" -eq 127 ] && return 1
        return 0
    fi
    printf '%s\n' "$sentence" | while IFS= read -r line; do say "$line"; done
    # The sentence must stay in sight on a terminal.
    if [ "$details" = yes ] || [ "$complaint_count" -le 8 ]; then
        [ -n "$complaints" ] && printf 'install.sh: the dynamic loader says:%s\n' "$complaints" >&2
    else
        say "the dynamic loader's own $complaint_count lines:  sh $0 --details"
    fi
    exit 127
}

if [ -x "$program" ] && check_start "$program"; then
    exec "$program"
fi

find_interpreter
check_start "$interpreter" "$program"
# The loader ends with 127 when it cannot map the program or find a library
# (the program itself always ends with 0). A medium mounted "noexec" refuses
# even the loader: say what helps there.
"$interpreter" "$program"
status=$?
if [ "$status" -eq 127 ]; then
    say "the installer could not be started (see the loader's message above)."
    say "If the medium is mounted with noexec, copy the release folder to a local disk and run install.sh there."
fi
exit "$status"
