#!/usr/bin/env bash
# scripts/run without a display says so and stops before set-up, build and
# program; with a display it goes through all three. It runs a copy of the
# script beside stand-ins that only note that they ran.
set -euo pipefail
script=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/scripts" "$work/build/demo-release"
cp "$script" "$work/scripts/run"
for stand_in in scripts/setup scripts/build build/demo-release/qvx-installer; do
  printf '#!/bin/sh\necho %s >>"%s/ran"\n' "$stand_in" "$work" >"$work/$stand_in"
  chmod +x "$work/$stand_in"
done

fail() { echo "FAIL: $*" >&2; exit 1; }

status=0
env -u DISPLAY -u WAYLAND_DISPLAY "$work/scripts/run" >"$work/out" 2>"$work/err" || status=$?
[[ $status -ne 0 ]] || fail "exit status 0 without a display"
[[ ! -s $work/out ]] || fail "unexpected output on stdout: $(cat "$work/out")"
[[ $(wc -l <"$work/err") -eq 1 ]] || fail "expected one line on stderr, got: $(cat "$work/err")"
grep -q "no display" "$work/err" || fail "the line does not say there is no display"
grep -q "xvfb-run" "$work/err" || fail "the line does not say how to run anyway"
grep -q "DISPLAY" "$work/err" || fail "the line does not name DISPLAY"
[[ ! -e $work/ran ]] || fail "started without a display: $(cat "$work/ran")"

# Empty values count as unset.
status=0
env DISPLAY= WAYLAND_DISPLAY= "$work/scripts/run" >/dev/null 2>&1 || status=$?
[[ $status -ne 0 && ! -e $work/ran ]] || fail "empty DISPLAY and WAYLAND_DISPLAY taken for a display"

for display in "DISPLAY=:99" "WAYLAND_DISPLAY=wayland-0"; do
  rm -f "$work/ran"
  env -u DISPLAY -u WAYLAND_DISPLAY "$display" "$work/scripts/run" >/dev/null 2>&1 ||
    fail "$display: exit status $?"
  expected=$'scripts/setup\nscripts/build\nbuild/demo-release/qvx-installer'
  [[ $(cat "$work/ran") == "$expected" ]] || fail "$display: ran $(cat "$work/ran")"
done
echo "scripts/run: display check passed"
