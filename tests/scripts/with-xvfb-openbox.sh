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

# openbox publishes its check window early in its start, before its event loop runs; a window
# mapped before then may never be managed (never framed, mapped or exposed). It is ready once
# its loop has answered a request: a change of the number of desktops, asked for and undone.
# shellcheck disable=SC2317  # run by desktop_wait
desktops() {
  xprop -root _NET_NUMBER_OF_DESKTOPS 2>/dev/null | sed -n 's/^.* = \([0-9][0-9]*\)$/\1/p'
}
# shellcheck disable=SC2317  # run by desktop_wait
wm_started() {
  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && [[ -n "$(desktops)" ]]
}
# shellcheck disable=SC2317  # run by desktop_wait
desktops_are() {
  [[ "$(desktops)" == "$1" ]]
}
desktop_wait openbox "$config/openbox.log" wm_started
count=$(desktops)
if [[ -n "$count" ]]; then
  xdotool set_num_desktops $((count + 1))
  desktop_wait openbox "$config/openbox.log" desktops_are $((count + 1))
  xdotool set_num_desktops "$count"
  desktop_wait openbox "$config/openbox.log" desktops_are "$count"
fi

desktop_run "$@"
