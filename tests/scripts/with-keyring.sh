#!/usr/bin/env bash
# Runs a test program against a private Secret Service: its own D-Bus session and a
# gnome-keyring daemon with a fresh, unlocked login keyring in a temporary HOME. The session
# (session-bus.conf) starts no service of the machine's: the keyring is the one started here.
# Nothing of the user's own session or keyring is touched; the temporary folder is removed and
# the daemon stopped when the test ends. The test's exit status is passed on.
#
# Usage: with-keyring.sh <test-binary> [arguments...]
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib-desktop.sh"
desktop_require_program "<test-binary>" "$@"

if [[ "${TAVRIN_KEYRING_SESSION:-}" != "1" ]]; then
  desktop_temp=$(mktemp -d "${TMPDIR:-/tmp}/tavrin-keyring.XXXXXX")
  tmp=$desktop_temp
  mkdir -m 700 "$tmp/home" "$tmp/runtime"
  desktop_run env HOME="$tmp/home" XDG_RUNTIME_DIR="$tmp/runtime" \
      XDG_DATA_HOME="$tmp/home/.local/share" XDG_CONFIG_HOME="$tmp/home/.config" \
      XDG_CACHE_HOME="$tmp/home/.cache" TAVRIN_KEYRING_SESSION=1 \
      dbus-run-session --config-file="$here/session-bus.conf" -- "$0" "$@"
fi

# Inside the private session. The daemon runs in the foreground as our child so that it can be
# stopped and reaped by its own id; it reads the new login keyring's password from stdin.
printf 'tavrin-test' | gnome-keyring-daemon --foreground --unlock --components=secrets \
  >/dev/null 2>&1 &
desktop_service=$!

# Wait (at most 10 s) until the Secret Service answers on the bus.
service_ready() {
  dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
    org.freedesktop.DBus.NameHasOwner string:org.freedesktop.secrets 2>/dev/null \
    | grep -q 'boolean true'
}
for _ in $(seq 100); do
  service_ready && break
  if ! kill -0 "$desktop_service" 2>/dev/null; then
    break
  fi
  sleep 0.1
done
if ! service_ready; then
  echo "with-keyring.sh: gnome-keyring-daemon did not start" >&2
  exit 1
fi

desktop_run "$@"
