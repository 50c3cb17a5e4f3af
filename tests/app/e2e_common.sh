# Sourced by the end-to-end scripts, with "$@" of the script: checks the tools (exit 77,
# skipped, when one is missing), re-runs the script inside its own X server, makes the
# run's work folder ($work, $shots) and defines fail. Needs $here (the scripts' folder).
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$here/e2e_lsan.supp}
for tool in Xvfb xdotool xwd python3; do
  if ! command -v "$tool" >/dev/null; then
    echo "SKIPPED: $tool is not installed"
    exit 77
  fi
done

if [ -z "${CANTARO_E2E_INNER:-}" ]; then
  export CANTARO_E2E_INNER=1
  exec "$here/../xvfb_session.sh" "$0" "$@"
fi

work=$(mktemp -d /tmp/cantaro_e2e_XXXXXX)
shots=${CANTARO_E2E_SHOTS:-$work}
mkdir -p "$shots"
export XDG_RUNTIME_DIR=$work/runtime
# The program's temporary files (a report's page files) go with the run's folder, also
# when the run stops the program before it could delete them.
export TMPDIR=$work
mkdir -m 700 "$XDG_RUNTIME_DIR"
export QT_QPA_PLATFORM=xcb
cd "$work" || exit 1

fail() {
  echo "FAILED: $*"
  [ -n "${pid:-}" ] && kill "$pid" 2>/dev/null
  echo "--- program output"; cat "$work/out.txt" 2>/dev/null
  exit 1
}
