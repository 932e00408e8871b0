#!/usr/bin/env bash
# install.sh starts the program beside it from another working folder,
# directly when it is executable and through the dynamic loader its ELF
# header names when not, also when reached through a link and when the
# folder's name holds spaces or ends in a line break; it says what is wrong
# when there is no program, no ELF program, or the loader cannot start it.
# Then its first line is one sentence that says why (runtime/ missing,
# incomplete or damaged; a library every desktop has missing; a C or C++
# library older than needed; a medium mounted noexec), the loader's lines
# follow, and the program never runs.
# The program here is a copy of pwd: its output shows that it ran, and where.
set -euo pipefail
launcher=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

pwd_program=$(command -v pwd | head -n1)
[[ $pwd_program == /* ]] || pwd_program=/bin/pwd
mkdir -p "$work/elsewhere" "$work/links"

# release <folder> <program content source or ""> <mode>
release() {
  mkdir -p "$1"
  cp "$launcher" "$1/install.sh"
  chmod 644 "$1/install.sh"
  if [[ -n $2 ]]; then
    cp "$2" "$1/qvx-installer"
    chmod "$3" "$1/qvx-installer"
  fi
}

# run <script> <expected status> <expected output> <expected error text>
run() {
  local status=0
  (cd "$work/elsewhere" && sh "$1" >"$work/out" 2>"$work/err") || status=$?
  [[ $status -eq $2 ]] || fail "$1: status $status, not $2 ($(cat "$work/err"))"
  [[ $(cat "$work/out") == "$3" ]] || fail "$1: printed '$(cat "$work/out")'"
  [[ -z $4 ]] || grep -q "$4" "$work/err" || fail "$1: error output lacks '$4': $(cat "$work/err")"
}

release "$work/executable" "$pwd_program" 755
run "$work/executable/install.sh" 0 "$work/elsewhere" ""

release "$work/plain" "$pwd_program" 644
run "$work/plain/install.sh" 0 "$work/elsewhere" ""

ln -s "$work/plain/install.sh" "$work/links/install.sh"
run "$work/links/install.sh" 0 "$work/elsewhere" ""

odd=$'rel ease\n'
release "$work/$odd" "$pwd_program" 644
run "$work/$odd/install.sh" 0 "$work/elsewhere" ""

printf 'not a program\n' >"$work/text"
release "$work/text-release" "$work/text" 644
run "$work/text-release/install.sh" 1 "" "not a 64-bit little-endian ELF program"

release "$work/empty-release" "" 644
run "$work/empty-release/install.sh" 1 "" "is missing"

# A program whose ELF header names a loader this system lacks, on both roads.
LC_ALL=C sed 's|/lib64/ld-linux-x86-64\.so\.2|/lib64/ld-linux-x86-64.so.9|' "$pwd_program" >"$work/alien"
for mode in 755 644; do
  release "$work/alien-$mode" "$work/alien" "$mode"
  run "$work/alien-$mode/install.sh" 1 "" "the dynamic loader /lib64/ld-linux-x86-64.so.9 that .* is missing on this system"
done

# runtime <release> <glibc> <glibcxx> <file>...: a runtime/ folder whose
# manifest asks for those versions and lists the files, which it holds
# (empty: only the platform plugin is ever loaded from here).
runtime() {
  local folder=$1/runtime file
  mkdir -p "$folder/lib"
  printf '%s\n' "# a test's runtime" "glibc $2" "glibcxx $3" "systems Debian 12, Ubuntu 22.04" >"$folder/manifest.txt"
  for file in "${@:4}"; do
    echo "file $file" >>"$folder/manifest.txt"
    mkdir -p "$(dirname "$folder/$file")"
    : >"$folder/$file"
  done
}
plugin() { # <release> <library>: the X11 platform plugin, listed
  runtime "$1" 2.1 3.4.1 lib/libhere.so.1 plugins/platforms/libqxcb.so
  cp "$2" "$1/runtime/plugins/platforms/libqxcb.so"
}

# Programs and plugins the loader refuses: copies of pwd, ninja (C++) and the
# zlib and PNG libraries with a needed library renamed, or a symbol version
# raised above any system's (the loader matches versions by name).
raise_version() { # <file> <symbol prefix> <copy>: its highest version of the prefix, raised
  local highest
  highest=$(LC_ALL=C grep -ao "$2[0-9][0-9.]*" "$1" | sort -uV | tail -n1)
  LC_ALL=C sed "s/$highest/${highest/$2[0-9]/${2}9}/" "$1" >"$3"
  echo "${highest/$2[0-9]/${2}9}"
}
LC_ALL=C sed 's/libc\.so\.6/libq.so.6/' "$pwd_program" >"$work/unlinked"
zlib=$(ldconfig -p | awk '$1 == "libz.so.1" && /x86-64/ && !found { print $NF; found = 1 }')
LC_ALL=C sed 's/libc\.so\.6/libq.so.6/' "$zlib" >"$work/plugin-unlinked"
LC_ALL=C sed 's/libc\.so\.6/libr.so.6/' "$zlib" >"$work/plugin-unlinked-r"
head -c 1000 "$zlib" >"$work/plugin-cut"
: >"$work/plugin-empty"
new_glibc=$(raise_version "$pwd_program" GLIBC_ "$work/new-c")
new_glibc=${new_glibc#GLIBC_}
png=$(ldconfig -p | awk '$1 == "libpng16.so.16" && /x86-64/ && !found { print $NF; found = 1 }')
new_zlib=$(raise_version "$png" ZLIB_ "$work/plugin-new-zlib")
ninja=$(command -v ninja)
new_glibcxx=$(raise_version "$ninja" GLIBCXX_ "$work/new-cxx")
new_cxxabi=$(raise_version "$ninja" CXXABI_ "$work/new-cxxabi")
libstdcxx=$(readlink -f "$(ldd "$ninja" | awk '$1 == "libstdc++.so.6" { print $3 }')")
glibc_here=$(getconf GNU_LIBC_VERSION)

# A release whose runtime/ is whole starts, on both roads, and install.sh
# says nothing; so does one whose platform plugin loads.
for mode in 755 644; do
  release "$work/whole-$mode" "$pwd_program" "$mode"
  runtime "$work/whole-$mode" 2.1 3.4.1 lib/libhere.so.1
  release "$work/with-plugin-$mode" "$pwd_program" "$mode"
  plugin "$work/with-plugin-$mode" "$zlib"
  for folder in "$work/whole-$mode" "$work/with-plugin-$mode"; do
    run "$folder/install.sh" 0 "$work/elsewhere" ""
    [[ ! -s $work/err ]] || fail "$folder: said $(cat "$work/err")"
  done
done

# refused <name> <program> <setup> <first line> <loader line>: the release
# made by the setup, started on both roads, ends with 127 before the program
# runs; the sentence comes first ("@" stands for the release folder), the
# loader's own line below it.
refused() {
  local name=$1 program=$2 setup=$3 first=$4 below=$5 mode folder status
  for mode in 755 644; do
    folder=$work/$name-$mode
    release "$folder" "$program" "$mode"
    status=0
    # (The setup may export what the start sees.)
    ($setup "$folder" && cd "$work/elsewhere" && sh "$folder/install.sh" >"$work/out" 2>"$work/err") || status=$?
    [[ $status -eq 127 && ! -s $work/out ]] || fail "$name ($mode): status $status, printed $(cat "$work/out")"
    [[ $(head -n1 "$work/err") == "install.sh: ${first//@/$folder}" ]] ||
      fail "$name ($mode): first line is not the sentence: $(cat "$work/err")"
    [[ -z $below ]] || tail -n +2 "$work/err" | grep -qF -- "$below" ||
      fail "$name ($mode): the loader's '$below' is not below: $(cat "$work/err")"
  done
}
no_runtime() { :; }
whole_runtime() { runtime "$1" 2.1 3.4.1 lib/libhere.so.1; }
one_gone() { whole_runtime "$1"; rm "$1/runtime/lib/libhere.so.1"; }
three_gone() {
  runtime "$1" 2.1 3.4.1 lib/libhere.so.1 lib/libgone.so.1 plugins/x/libgone.so lib/libgone.so.2
  rm "$1"/runtime/lib/libgone.so.* "$1/runtime/plugins/x/libgone.so"
}
no_manifest() { whole_runtime "$1"; rm "$1/runtime/manifest.txt"; }
plugin_unlinked() { plugin "$1" "$work/plugin-unlinked"; }
plugin_unlinked_r() { plugin "$1" "$work/plugin-unlinked-r"; }
plugin_empty() { plugin "$1" "$work/plugin-empty"; }
plugin_gone() { plugin "$1" "$zlib"; rm "$1/runtime/plugins/platforms/libqxcb.so"; }
plugin_cut() { plugin "$1" "$work/plugin-cut"; }
plugin_new_zlib() { plugin "$1" "$work/plugin-new-zlib"; }
# The plugin whole as the manifest lists it (length and checksum), then cut
# short: the loader stops with a bus error, and the manifest names the file.
plugin_listed_cut() {
  local file=$1/runtime/plugins/platforms/libqxcb.so sum length
  plugin "$1" "$zlib"
  read -r sum length < <(cksum <"$file")
  sed -i "s|^file plugins/platforms/libqxcb.so\$|& $length $sum|" "$1/runtime/manifest.txt"
  truncate -s 1000 "$file"
}
# The runtime's own zlib, older than the plugin needs: one from another build.
plugin_new_zlib_mixed() {
  plugin_new_zlib "$1"
  cp "$zlib" "$1/runtime/lib/libz.so.1"
  export LD_LIBRARY_PATH=$1/runtime/lib
}
asks_more_glibc() { runtime "$1" 9.99 3.4.1 lib/libhere.so.1; }
asks_less_glibcxx() { runtime "$1" 2.1 3.4.1 lib/libhere.so.1; }

incomplete="the release's folder @/runtime/ is incomplete:"
copy_whole="(the release folder must be copied whole)."
desktop="of the libraries every Linux desktop has: it looks like a system without a desktop, which the installer needs."
refused runtime-missing "$work/unlinked" no_runtime \
  "the release's folder @/runtime/ is missing; the installer needs it beside itself $copy_whole" "libq.so.6 => not found"
refused runtime-file-gone "$pwd_program" one_gone "$incomplete lib/libhere.so.1 is missing $copy_whole" ""
refused runtime-files-gone "$pwd_program" three_gone \
  "$incomplete lib/libgone.so.1 and 2 more of its files are missing $copy_whole" ""
refused plugin-gone "$pwd_program" plugin_gone "$incomplete plugins/platforms/libqxcb.so is missing $copy_whole" ""
refused manifest-gone "$work/unlinked" no_manifest "$incomplete its manifest.txt is missing $copy_whole" \
  "libq.so.6 => not found"
refused plugin-damaged "$pwd_program" plugin_empty "$incomplete plugins/platforms/libqxcb.so is damaged $copy_whole" \
  "cannot be preloaded (file too short)"
refused plugin-cut-short "$pwd_program" plugin_cut \
  "a file of the release is cut short or cannot be read (the dynamic loader stopped with a bus error): the release folder must be copied whole." \
  ""
refused plugin-listed-cut-short "$pwd_program" plugin_listed_cut \
  "$incomplete plugins/platforms/libqxcb.so is cut short $copy_whole" ""
refused desktop-library "$work/unlinked" whole_runtime "this system lacks libq.so.6 $desktop" "libq.so.6 => not found"
refused plugin-desktop-library "$pwd_program" plugin_unlinked "this system lacks libq.so.6 $desktop" \
  "libq.so.6 => not found"
# (needed by the program and by the plugin: listed twice by the loader)
refused desktop-library-twice "$work/unlinked" plugin_unlinked "this system lacks libq.so.6 $desktop" \
  "libq.so.6 => not found"
refused desktop-libraries "$work/unlinked" plugin_unlinked_r "this system lacks libq.so.6 and 1 more $desktop" \
  "libr.so.6 => not found"
refused old-library "$pwd_program" plugin_new_zlib \
  "this system's libz.so.1 is older than the one the installer needs (it lacks $new_zlib)." \
  "version \`$new_zlib' not found"
refused runtime-mixed-up "$pwd_program" plugin_new_zlib_mixed \
  "the release's folder @/runtime/ is mixed up: lib/libz.so.1 lacks $new_zlib, which the rest needs (the release folder must be copied whole, from one release)." \
  "version \`$new_zlib' not found"
refused old-c-library "$work/new-c" asks_more_glibc \
  "this system's GNU C library is version ${glibc_here##* }, older than the 9.99 the installer needs (Debian 12, Ubuntu 22.04 and later have it)." \
  "version \`GLIBC_$new_glibc' not found"
refused old-c-library-no-runtime "$work/new-c" no_runtime \
  "this system's GNU C library is version ${glibc_here##* }, older than the $new_glibc the installer needs." ""
refused old-cxx-library "$work/new-cxx" asks_less_glibcxx \
  "this system's C++ library has GLIBCXX_3.4.${libstdcxx##*.so.6.0.}, older than the $new_glibcxx the installer needs (Debian 12, Ubuntu 22.04 and later have it)." \
  "version \`$new_glibcxx' not found"
refused old-cxx-abi-no-runtime "$work/new-cxxabi" no_runtime \
  "this system's C++ library has GLIBCXX_3.4.${libstdcxx##*.so.6.0.}, older than the $new_cxxabi the installer needs." \
  "version \`$new_cxxabi' not found"

# Many loader lines (every C library version that pwd and the plugin need
# raised): the sentence, then how to see them, which shows them all below it.
LC_ALL=C sed 's/GLIBC_2\./GLIBC_9./g' "$pwd_program" >"$work/newer-c"
LC_ALL=C sed 's/GLIBC_2\./GLIBC_9./g' "$zlib" >"$work/plugin-newer-c"
release "$work/many-lines" "$work/newer-c" 644
plugin "$work/many-lines" "$work/plugin-newer-c"
for args in "" --details; do
  status=0
  # shellcheck disable=SC2086 # no argument at all in the first turn
  (cd "$work/elsewhere" && sh "$work/many-lines/install.sh" $args >"$work/out" 2>"$work/err") || status=$?
  [[ $status -eq 127 && ! -s $work/out ]] || fail "many lines $args: status $status"
  [[ $(head -n1 "$work/err") == "install.sh: this system's GNU C library is version "* ]] ||
    fail "many lines $args: first line is not the sentence: $(cat "$work/err")"
  shown=$(grep -c "version \`GLIBC_9\..*' not found" "$work/err" || true)
  if [[ -z $args ]]; then
    [[ $shown -eq 0 && $(wc -l <"$work/err") -eq 2 &&
      $(tail -n1 "$work/err") == "install.sh: the dynamic loader's own "*" lines:  sh $work/many-lines/install.sh --details" ]] ||
      fail "many lines: $(cat "$work/err")"
  else
    [[ $shown -gt 8 ]] || fail "--details shows $shown lines: $(cat "$work/err")"
  fi
done

# A medium mounted noexec: even the loader cannot map the program (needs
# root for the mount, in a mount namespace of its own).
if [[ $(id -u) -eq 0 ]]; then
  mkdir -p "$work/noexec"
  status=0
  # shellcheck disable=SC2016 # expanded by the inner shell
  unshare --mount --propagation private sh -c '
    mount -t tmpfs -o noexec,size=4m tmpfs "$1" && cp "$2" "$1/install.sh" && cp "$3" "$1/qvx-installer" &&
    chmod 755 "$1/qvx-installer" && cd "$4" && exec sh "$1/install.sh"' sh \
    "$work/noexec" "$launcher" "$pwd_program" "$work/elsewhere" >"$work/out" 2>"$work/err" || status=$?
  [[ $status -eq 127 && ! -s $work/out ]] || fail "noexec: status $status, output $(cat "$work/out")"
  grep -q "failed to map segment" "$work/err" || fail "noexec: $(cat "$work/err")"
  grep -q "noexec" "$work/err" || fail "noexec: no hint: $(cat "$work/err")"
  [[ $(head -n1 "$work/err") == "install.sh: the installer could not be started"* ]] ||
    fail "noexec: the loader spoke first: $(cat "$work/err")"
fi

echo "install.sh: all ways in passed"
