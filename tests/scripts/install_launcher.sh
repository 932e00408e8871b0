#!/usr/bin/env bash
# install.sh starts the program beside it from another working folder,
# directly when it is executable and through the dynamic loader its ELF
# header names when not, also when reached through a link and when the
# folder's name holds spaces or ends in a line break; it says what is wrong
# when there is no program, no ELF program, or the loader cannot start it
# (a missing library; a medium mounted noexec).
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

# The loader cannot start a program whose library is missing: 127, and the
# hint about media mounted noexec.
LC_ALL=C sed 's/libc\.so\.6/libq.so.6/' "$pwd_program" >"$work/unlinked"
release "$work/unlinked-release" "$work/unlinked" 644
run "$work/unlinked-release/install.sh" 127 "" "noexec"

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
fi

echo "install.sh: all ways in passed"
