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
# Plain POSIX sh with the tools of a minimal system (od, dd): no readelf.

say() {
    printf 'install.sh: %s\n' "$*" >&2
}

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

if [ ! -f "$program" ]; then
    say "the installer $program is missing"
    exit 1
fi
if [ ! -r "$program" ]; then
    say "the installer $program cannot be read"
    exit 1
fi

if [ -x "$program" ]; then
    exec "$program"
fi

# Unsigned little-endian number of $2 bytes at offset $1 of the program.
number() {
    value=0 weight=1
    for byte in $(od -A n -v -t u1 -j "$1" -N "$2" -- "$program"); do
        value=$((value + byte * weight))
        weight=$((weight * 256))
    done
    echo "$value"
}

# The interpreter entry (PT_INTERP) of a 64-bit little-endian ELF file: the
# program headers start at e_phoff (offset 32), e_phnum of them (offset 56),
# e_phentsize bytes each (offset 54); an entry's type is at 0, its file offset
# at 8, its size (the terminating NUL included) at 32.
if [ "$(od -A n -v -t u1 -N 6 -- "$program" | tr -s ' \n' ' ')" != " 127 69 76 70 2 1 " ]; then
    say "$program is not a 64-bit little-endian ELF program"
    exit 1
fi
headers=$(number 32 8)
size=$(number 54 2)
count=$(number 56 2)
interpreter=
i=0
while [ "$i" -lt "$count" ]; do
    entry=$((headers + i * size))
    if [ "$(number "$entry" 4)" -eq 3 ]; then
        offset=$(number $((entry + 8)) 8)
        length=$(number $((entry + 32)) 8)
        interpreter=$(dd if="$program" bs=1 skip="$offset" count=$((length - 1)) 2>/dev/null)
        break
    fi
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
