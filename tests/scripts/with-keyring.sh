#!/usr/bin/env bash
# Runs a test program against a private Secret Service: its own D-Bus session and a
# gnome-keyring daemon with a fresh, unlocked login keyring in a temporary HOME. Nothing of the
# user's own session or keyring is touched; the temporary folder is removed and the daemon
# stopped when the test ends. The test's exit status is passed on.
#
# Usage: with-keyring.sh <test-binary> [arguments...]
set -euo pipefail

if [[ $# -lt 1 ]]; then
  echo "usage: $0 <test-binary> [arguments...]" >&2
  exit 2
fi

if [[ "${TAVRIN_KEYRING_SESSION:-}" != "1" ]]; then
  tmp=$(mktemp -d "${TMPDIR:-/tmp}/tavrin-keyring.XXXXXX")
  trap 'rm -rf -- "$tmp"' EXIT
  mkdir -m 700 "$tmp/home" "$tmp/runtime"
  status=0
  env HOME="$tmp/home" XDG_RUNTIME_DIR="$tmp/runtime" \
      XDG_DATA_HOME="$tmp/home/.local/share" XDG_CONFIG_HOME="$tmp/home/.config" \
      XDG_CACHE_HOME="$tmp/home/.cache" TAVRIN_KEYRING_SESSION=1 \
      dbus-run-session -- "$0" "$@" || status=$?
  exit "$status"
fi

# Inside the private session. The daemon runs in the foreground as our child so that it can be
# stopped and reaped by its own id; it reads the new login keyring's password from stdin.
printf 'tavrin-test' | gnome-keyring-daemon --foreground --unlock --components=secrets \
  >/dev/null 2>&1 &
daemon=$!
stop_daemon() {
  kill "$daemon" 2>/dev/null || true
  wait "$daemon" 2>/dev/null || true
}
trap stop_daemon EXIT

# Wait (at most 10 s) until the Secret Service answers on the bus.
service_ready() {
  dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
    org.freedesktop.DBus.NameHasOwner string:org.freedesktop.secrets 2>/dev/null \
    | grep -q 'boolean true'
}
for _ in $(seq 100); do
  service_ready && break
  if ! kill -0 "$daemon" 2>/dev/null; then
    break
  fi
  sleep 0.1
done
if ! service_ready; then
  echo "with-keyring.sh: gnome-keyring-daemon did not start" >&2
  exit 1
fi

status=0
"$@" || status=$?
exit "$status"
