# shellcheck shell=bash
# Shared by the with-*.sh wrappers, which source it (it is not run on its own). A wrapper starts
# at most one helper process of the private desktop (Xvfb, openbox, trayer, a keyring daemon) in
# the background, waits for it with a bound, runs the test and passes its exit status on. When
# the wrapper exits, however it exits, the helper is stopped and reaped by its own id and the
# wrapper's temporary file or folder is removed.
#
# The wrapper sets:
#   desktop_service  the helper's process id, right after starting it with `&`
#   desktop_temp     its temporary file or folder, right after making it

desktop_service=""
desktop_temp=""

desktop_cleanup() {
  if [[ -n "$desktop_service" ]]; then
    kill "$desktop_service" 2>/dev/null || true
    wait "$desktop_service" 2>/dev/null || true
  fi
  if [[ -n "$desktop_temp" ]]; then
    rm -rf -- "$desktop_temp"
  fi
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
