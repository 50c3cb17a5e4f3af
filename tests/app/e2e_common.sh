# Sourced by the end-to-end scripts, with "$@" of the script: checks the tools (exit 77,
# skipped, when one is missing), re-runs the script inside its own X server, makes the
# run's work folder ($work, $shots) and defines fail, wait_for, top_windows and
# choose_menu. Needs $here (the scripts' folder).
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$here/e2e_lsan.supp}
for tool in Xvfb xdotool xwd xwininfo python3; do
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
# A run that passes leaves nothing behind; a failed run's folder stays for its output and
# its pictures.
trap 'status=$?; [ "$status" -eq 0 ] && rm -rf "$work"' EXIT
shots=${CANTARO_E2E_SHOTS:-$work}
mkdir -p "$shots"
export XDG_RUNTIME_DIR=$work/runtime
# What the program keeps between runs (the frame's placement) stays with the run's folder:
# every run starts as a first run, and the user's own settings are never touched.
export XDG_CONFIG_HOME=$work/config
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

# Waits up to $2 tenths of a second for the condition $1 (a command) to hold.
wait_for() {
  local i
  for ((i = 0; i < $2; i++)); do
    eval "$1" && return 0
    sleep 0.1
  done
  return 1
}
# Sets X, Y, WIDTH and HEIGHT to the place of window $1 on the screen, inside the window
# manager's decorations. (xdotool's own answer counts the decorations' offset twice once
# a manager has reparented the window.)
window_geometry() {
  local info
  info=$(xwininfo -id "$1" 2>/dev/null) || return 1
  X=$(awk '/Absolute upper-left X/ {print $NF}' <<<"$info")
  Y=$(awk '/Absolute upper-left Y/ {print $NF}' <<<"$info")
  WIDTH=$(awk '/^ *Width:/ {print $NF}' <<<"$info")
  HEIGHT=$(awk '/^ *Height:/ {print $NF}' <<<"$info")
  [ -n "$X" ] && [ -n "$Y" ] && [ -n "$WIDTH" ] && [ -n "$HEIGHT" ]
}
top_windows() {  # the program's ($pid) visible top-level windows
  xdotool search --onlyvisible --pid "$pid" 2>/dev/null | sort -u
}
# Chooses a menu item of window $1 with the keyboard: Alt and the menu's letter $2, then
# the item's key $3 once the pop-up (a new window of the program) shows. On a loaded
# machine a key can be lost while the pop-up takes the keyboard; the item's key is sent
# again while the pop-up stays open, which it does only as long as no item was chosen.
choose_menu() {  # choose_menu WINDOW MENU_LETTER ITEM_KEY
  local shown popup try
  shown=$(top_windows)
  xdotool windowfocus --sync "$1" 2>/dev/null
  xdotool key "alt+$2"
  wait_for 'popup=$(comm -13 <(echo "$shown") <(top_windows) | head -1); [ -n "$popup" ]' 50 ||
    fail "the menu alt+$2 did not open"
  for try in 1 2; do
    xdotool key "$3"
    wait_for '! top_windows | grep -qx "$popup"' 50 && return 0
  done
  fail "the item $3 of the menu alt+$2 was not chosen"
}
