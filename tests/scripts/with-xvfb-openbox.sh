#!/usr/bin/env bash
# Runs a test program on a private X server (with-xvfb.sh) with the openbox window manager, for
# tests that need window activation (EWMH _NET_ACTIVE_WINDOW). openbox reads no user
# configuration and is stopped when the test ends; the test's exit status is passed on.
#
# Usage: with-xvfb-openbox.sh <test-binary> [arguments...]
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
if [[ "${1:-}" != "--inside-xvfb" ]]; then
  exec "$here/with-xvfb.sh" "$0" --inside-xvfb "$@"
fi
shift
source "$here/lib-desktop.sh"

desktop_temp=$(mktemp -d "${TMPDIR:-/tmp}/tavrin-openbox.XXXXXX")
config=$desktop_temp

XDG_CONFIG_HOME="$config" openbox --sm-disable \
  >"$config/openbox.log" 2>&1 &
desktop_service=$!

# openbox is ready once it has published its check window on the root.
# shellcheck disable=SC2317  # run by desktop_wait
wm_ready() {
  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'
}
desktop_wait openbox "$config/openbox.log" wm_ready

desktop_run "$@"
