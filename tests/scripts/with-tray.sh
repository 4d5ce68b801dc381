#!/usr/bin/env bash
# Runs a test program on a private X server with openbox (with-xvfb-openbox.sh) and a system
# tray host (trayer), for tests of the tray icon. trayer is stopped when the test ends; the
# test's exit status is passed on.
#
# Usage: with-tray.sh <test-binary> [arguments...]
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
if [[ "${1:-}" != "--inside-desktop" ]]; then
  exec "$here/with-xvfb-openbox.sh" "$0" --inside-desktop "$@"
fi
shift
source "$here/lib-desktop.sh"

desktop_temp=$(mktemp "${TMPDIR:-/tmp}/tavrin-trayer.XXXXXX")
log=$desktop_temp

trayer --edge top --align right --widthtype request --height 24 --SetDockType true \
  --transparent false --tint 0xdddddd >"$log" 2>&1 &
desktop_service=$!

# trayer has mapped its window once it appears in the window tree; the test itself then waits
# for the tray selection (QSystemTrayIcon::isSystemTrayAvailable()).
# shellcheck disable=SC2317  # run by desktop_wait
tray_mapped() {
  xwininfo -root -tree 2>/dev/null | grep -q '"trayer": ("trayer"'
}
desktop_wait trayer "$log" tray_mapped

desktop_run "$@"
