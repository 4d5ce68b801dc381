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

config=$(mktemp -d "${TMPDIR:-/tmp}/tavrin-openbox.XXXXXX")
wm=""
cleanup() {
  if [[ -n "$wm" ]]; then
    kill "$wm" 2>/dev/null || true
    wait "$wm" 2>/dev/null || true
  fi
  rm -rf -- "$config"
}
trap cleanup EXIT

XDG_CONFIG_HOME="$config" openbox --sm-disable \
  >"$config/openbox.log" 2>&1 &
wm=$!

# openbox is ready once it has published its check window on the root.
for _ in $(seq 200); do
  if xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; then
    break
  fi
  if ! kill -0 "$wm" 2>/dev/null; then
    echo "with-xvfb-openbox.sh: openbox did not start:" >&2
    cat "$config/openbox.log" >&2
    exit 1
  fi
  sleep 0.05
done

status=0
"$@" || status=$?
exit "$status"
