# shellcheck shell=bash
# Shared by the with-*.sh wrappers, which source it (it is not run on its own). A wrapper starts
# at most one helper process of the private desktop (Xvfb, openbox, trayer, a keyring daemon) in
# the background, waits for it with a bound, runs the test and passes its exit status on. When
# the wrapper exits, however it exits, the helper is stopped and reaped by its own id and the
# wrapper's temporary file or folder is removed.
#
# Clean-up never changes the wrapper's exit status, the test's: what a desktop service of the
# machine left in the temporary folder (the document portal's FUSE mount in a runtime folder) is
# unmounted where it can be, and what still cannot be removed is named on stderr.
#
# The wrapper sets:
#   desktop_service  the helper's process id, right after starting it with `&`
#   desktop_temp     its temporary file or folder, right after making it

desktop_service=""
desktop_temp=""

# desktop_unmount_under <folder>: lazily unmounts every mount at or below the folder, deepest
# first (mountinfo's fifth field, spaces and the like written as octal escapes).
desktop_unmount_under() {
  local folder mount
  folder=$(realpath -e -- "$1" 2>/dev/null) || return 0
  awk -v folder="$folder" '$5 == folder || index($5, folder "/") == 1 { print $5 }' \
    /proc/self/mountinfo | sort -r | while read -r mount; do
    mount=$(printf '%b' "$mount")
    fusermount3 -u -z "$mount" 2>/dev/null || fusermount -u -z "$mount" 2>/dev/null ||
      umount -l -- "$mount" 2>/dev/null || true
  done
}

desktop_cleanup() {
  local status=$?
  set +e
  if [[ -n "$desktop_service" ]]; then
    kill "$desktop_service" 2>/dev/null
    wait "$desktop_service" 2>/dev/null
  fi
  if [[ -n "$desktop_temp" ]]; then
    desktop_unmount_under "$desktop_temp"
    if ! rm -rf -- "$desktop_temp" 2>/dev/null; then
      echo "$(basename "$0"): left behind what could not be removed in $desktop_temp" >&2
    fi
  fi
  exit "$status"
}
trap desktop_cleanup EXIT

# desktop_require_program <what> [arguments...]: ends the wrapper with its usage line when it
# was given no program to run; <what> is how the wrapper names that program.
desktop_require_program() {
  local what=$1
  shift
  if [[ $# -lt 1 ]]; then
    echo "usage: $0 $what [arguments...]" >&2
    exit 2
  fi
}

# desktop_wait <name> <log> <ready-command...>: runs the ready command every 0.05 s until it
# succeeds, for at most 10 s; the caller checks afterwards what it needs. Ends the wrapper, with
# the helper's log, when the helper (desktop_service) ended before it was ready.
desktop_wait() {
  local name=$1 log=$2
  shift 2
  for _ in $(seq 200); do
    if "$@"; then
      return 0
    fi
    if ! kill -0 "$desktop_service" 2>/dev/null; then
      echo "$(basename "$0"): $name did not start:" >&2
      cat "$log" >&2
      exit 1
    fi
    sleep 0.05
  done
  return 0
}

# desktop_run <program> [arguments...]: runs the program and ends the wrapper with its exit
# status.
desktop_run() {
  local status=0
  "$@" || status=$?
  exit "$status"
}
