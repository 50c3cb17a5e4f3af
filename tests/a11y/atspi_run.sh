#!/usr/bin/env bash
# Runs a program under Xvfb with a private D-Bus session and the assistive-technology bus,
# and a Python script that reads and drives it through AT-SPI (tests/a11y/atspi.py).
#
#   atspi_run.sh PROGRAM SCRIPT.py [ARGS...]
#
# The program starts in a fresh temporary folder (its song file is made there; with
# CANTARO_SONGS_CSV and VDBTOOL set, the songs of that CSV file are imported into it
# first); the script gets the program's process id in CANTARO_PID and its output file in
# CANTARO_OUT; it is stopped after CANTARO_ATSPI_TIMEOUT seconds (default 50). The program
# is stopped when the script ends, unless it has ended already.
# Exit 77 (skipped) when a tool is missing: Xvfb, dbus-run-session, the AT-SPI bus
# launcher or the Python bindings (packages xvfb, dbus-x11/dbus, at-spi2-core,
# python3-pyatspi).
set -uo pipefail
program=$(realpath "${1:?usage: atspi_run.sh PROGRAM SCRIPT.py [ARGS...]}")
script=$(realpath "${2:?usage: atspi_run.sh PROGRAM SCRIPT.py [ARGS...]}")
shift 2
python=/usr/bin/python3  # the system's, which has the bindings

skip() {
  echo "SKIPPED: $*"
  exit 77
}
command -v Xvfb >/dev/null || skip "Xvfb is not installed (package xvfb)"
command -v dbus-run-session >/dev/null || skip "dbus-run-session is not installed (package dbus)"
[ -x /usr/libexec/at-spi-bus-launcher ] || skip "the AT-SPI bus is not installed (package at-spi2-core)"
[ -x "$python" ] && "$python" -c "import pyatspi" 2>/dev/null ||
  skip "the AT-SPI Python bindings are not installed (package python3-pyatspi)"

if [ -z "${CANTARO_ATSPI_INNER:-}" ]; then
  export CANTARO_ATSPI_INNER=1
  exec "$(dirname "$0")/../xvfb_session.sh" \
    dbus-run-session -- "$0" "$program" "$script" "$@"
fi

work=$(mktemp -d /tmp/cantaro_atspi_XXXXXX)
export XDG_RUNTIME_DIR=$work/runtime
# What the program keeps between runs (the frame's placement) stays with the run's folder.
export XDG_CONFIG_HOME=$work/config
# The program's temporary files (a report's page files) go with the run's folder, also
# when the run stops the program before it could delete them.
export TMPDIR=$work
mkdir -m 700 "$XDG_RUNTIME_DIR"
export QT_QPA_PLATFORM=xcb
# The toolkit speaks to the assistive-technology bus without waiting for a screen reader
# to ask for it.
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
export NO_AT_BRIDGE=0
cd "$work" || exit 1

if [ -n "${CANTARO_SONGS_CSV:-}" ]; then
  "${VDBTOOL:?VDBTOOL must name vdbtool when CANTARO_SONGS_CSV is set}" import krd \
    "$CANTARO_SONGS_CSV" --songs >"$work/import.txt" 2>&1 || {
    echo "FAILED: the songs could not be imported"
    cat "$work/import.txt"
    exit 1
  }
fi
"$program" >"$work/out.txt" 2>&1 &
pid=$!
export CANTARO_PID=$pid CANTARO_OUT=$work/out.txt
PYTHONPATH="$(dirname "$script")${PYTHONPATH:+:$PYTHONPATH}" timeout "${CANTARO_ATSPI_TIMEOUT:-50}" "$python" "$script" "$@"
status=$?
if kill -0 "$pid" 2>/dev/null; then
  kill "$pid" 2>/dev/null
  wait "$pid" 2>/dev/null
fi
if [ "$status" -ne 0 ]; then
  echo "--- program output"
  cat "$work/out.txt"
fi
rm -rf "$work"
exit "$status"
