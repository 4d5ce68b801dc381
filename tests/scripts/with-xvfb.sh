#!/usr/bin/env bash
# Runs a test program on a private X server: Xvfb on a free display number (chosen by the server
# itself, so parallel tests never collide), reachable only through its local socket, with its own
# D-Bus session (session-bus.conf: it starts no service of the machine's) so that no bus daemon
# outlives the test. DISPLAY is exported for the test; the
# server is stopped when the test ends and the test's exit status is passed on.
#
# Usage: with-xvfb.sh <test-binary> [arguments...]
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib-desktop.sh"
desktop_require_program "<test-binary>" "$@"

desktop_temp=$(mktemp -d "${TMPDIR:-/tmp}/tavrin-xvfb.XXXXXX")
tmp=$desktop_temp

# -displayfd: the server picks the first free display and writes its number once it accepts
# connections.
Xvfb -displayfd 3 -nolisten tcp -noreset -screen 0 1280x800x24 3>"$tmp/display" 2>"$tmp/xvfb.log" &
desktop_service=$!

# shellcheck disable=SC2317  # run by desktop_wait
display_written() {
  [[ -s "$tmp/display" ]] && grep -q $'\n' "$tmp/display"
}
desktop_wait Xvfb "$tmp/xvfb.log" display_written
display=$(tr -d '[:space:]' <"$tmp/display")
if [[ -z "$display" ]]; then
  echo "with-xvfb.sh: Xvfb reported no display within 10 s" >&2
  exit 1
fi
export DISPLAY=":$display"

if command -v dbus-run-session >/dev/null 2>&1; then
  desktop_run dbus-run-session --config-file="$here/session-bus.conf" -- "$@"
else
  desktop_run "$@"
fi
