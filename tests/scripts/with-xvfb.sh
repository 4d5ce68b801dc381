#!/usr/bin/env bash
# Runs a test program on a private X server: Xvfb on a free display number (chosen by the server
# itself, so parallel tests never collide), reachable only through its local socket, with its own
# D-Bus session so that no bus daemon outlives the test. DISPLAY is exported for the test; the
# server is stopped when the test ends and the test's exit status is passed on.
#
# Usage: with-xvfb.sh <test-binary> [arguments...]
set -euo pipefail

if [[ $# -lt 1 ]]; then
  echo "usage: $0 <test-binary> [arguments...]" >&2
  exit 2
fi

tmp=$(mktemp -d "${TMPDIR:-/tmp}/tavrin-xvfb.XXXXXX")
xvfb=""
cleanup() {
  if [[ -n "$xvfb" ]]; then
    kill "$xvfb" 2>/dev/null || true
    wait "$xvfb" 2>/dev/null || true
  fi
  rm -rf -- "$tmp"
}
trap cleanup EXIT

# -displayfd: the server picks the first free display and writes its number once it accepts
# connections.
Xvfb -displayfd 3 -nolisten tcp -noreset -screen 0 1280x800x24 3>"$tmp/display" 2>"$tmp/xvfb.log" &
xvfb=$!

for _ in $(seq 200); do
  if [[ -s "$tmp/display" ]] && grep -q $'\n' "$tmp/display"; then
    break
  fi
  if ! kill -0 "$xvfb" 2>/dev/null; then
    echo "with-xvfb.sh: Xvfb did not start:" >&2
    cat "$tmp/xvfb.log" >&2
    exit 1
  fi
  sleep 0.05
done
display=$(tr -d '[:space:]' <"$tmp/display")
if [[ -z "$display" ]]; then
  echo "with-xvfb.sh: Xvfb reported no display within 10 s" >&2
  exit 1
fi
export DISPLAY=":$display"

status=0
if command -v dbus-run-session >/dev/null 2>&1; then
  dbus-run-session -- "$@" || status=$?
else
  "$@" || status=$?
fi
exit "$status"
