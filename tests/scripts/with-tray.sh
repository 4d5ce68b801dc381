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

log=$(mktemp "${TMPDIR:-/tmp}/tavrin-trayer.XXXXXX")
tray=""
cleanup() {
  if [[ -n "$tray" ]]; then
    kill "$tray" 2>/dev/null || true
    wait "$tray" 2>/dev/null || true
  fi
  rm -f -- "$log"
}
trap cleanup EXIT

trayer --edge top --align right --widthtype request --height 24 --SetDockType true \
  --transparent false --tint 0xdddddd >"$log" 2>&1 &
tray=$!

# trayer has mapped its window once it appears in the window tree; the test itself then waits
# for the tray selection (QSystemTrayIcon::isSystemTrayAvailable()).
for _ in $(seq 200); do
  if xwininfo -root -tree 2>/dev/null | grep -q '"trayer": ("trayer"'; then
    break
  fi
  if ! kill -0 "$tray" 2>/dev/null; then
    echo "with-tray.sh: trayer did not start:" >&2
    cat "$log" >&2
    exit 1
  fi
  sleep 0.05
done

status=0
"$@" || status=$?
exit "$status"
