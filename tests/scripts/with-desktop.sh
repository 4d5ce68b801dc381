#!/usr/bin/env bash
# Runs a program on a private desktop for black-box tests of the whole program: an X server
# with openbox and a tray host (with-tray.sh), and inside it a private D-Bus session with an
# unlocked keyring and fresh HOME and XDG folders (with-keyring.sh). The keyring's session bus is
# started inside the X server's and is the one the program sees. Everything is stopped and
# removed when the program ends; its exit status is passed on.
#
# Usage: with-desktop.sh <program> [arguments...]
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib-desktop.sh"
desktop_require_program "<program>" "$@"

exec "$here/with-tray.sh" "$here/with-keyring.sh" "$@"
