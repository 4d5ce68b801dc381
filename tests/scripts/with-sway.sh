#!/usr/bin/env bash
# Runs a test program in a Wayland session: a headless sway (no screen, no input devices,
# software drawing) that starts XWayland at once, and inside it the private D-Bus session and
# keyring of with-keyring.sh. The program and the test's X tools speak to XWayland (DISPLAY);
# WAYLAND_DISPLAY names the compositor's socket, as a Wayland desktop sets it for its programs,
# and SWAYSOCK sway's control socket (for swaymsg).
# sway refuses to run as root: run by root, it runs as nobody, and root is let onto its XWayland
# (which admits only the user who started it). Everything is stopped and removed when the test
# ends; its exit status is passed on.
#
# Usage: with-sway.sh <test-binary> [arguments...]
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib-desktop.sh"
desktop_require_program "<test-binary>" "$@"

desktop_temp=$(mktemp -d "${TMPDIR:-/tmp}/tavrin-sway.XXXXXX")
chmod 755 "$desktop_temp"
runtime="$desktop_temp/runtime"
log="$desktop_temp/log"
mkdir -m 700 "$runtime"
printf 'xwayland force\n' >"$desktop_temp/config"
as_sway_user=()
if [[ $(id -u) -eq 0 ]]; then
  chown nobody:nogroup "$runtime"
  as_sway_user=(setpriv --reuid=nobody --regid=nogroup --clear-groups)
fi

"${as_sway_user[@]}" env -i PATH=/usr/bin:/bin HOME="$runtime" XDG_RUNTIME_DIR="$runtime" \
  WLR_BACKENDS=headless WLR_LIBINPUT_NO_DEVICES=1 WLR_RENDERER=pixman \
  sway --verbose --config "$desktop_temp/config" >"$log" 2>&1 &
desktop_service=$!

# Ready once XWayland takes clients: the display is the one sway's log names, and the sway user
# lets the test's user on.
display=""
socket=""
# shellcheck disable=SC2317  # run by desktop_wait
xwayland_ready() {
  display=$(sed -n 's/.*Starting Xwayland on \(:[0-9][0-9]*\).*/\1/p' "$log" | head -n 1)
  socket=$(sed -n "s/.*Running compositor on wayland display '\([^']*\)'.*/\1/p" "$log" |
    head -n 1)
  [[ -n "$display" && -n "$socket" ]] &&
    "${as_sway_user[@]}" env -i PATH=/usr/bin:/bin DISPLAY="$display" \
      xhost "+si:localuser:$(id -un)" >/dev/null 2>&1
}
desktop_wait sway "$log" xwayland_ready
if ! xwayland_ready; then
  echo "with-sway.sh: XWayland did not start within 10 s:" >&2
  cat "$log" >&2
  exit 1
fi

swaysock=$(find "$runtime" -maxdepth 1 -name 'sway-ipc.*.sock' -print -quit)
export DISPLAY="$display" WAYLAND_DISPLAY="$runtime/$socket" SWAYSOCK="$swaysock"
desktop_run "$here/with-keyring.sh" "$@"
