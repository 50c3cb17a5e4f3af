#!/usr/bin/env bash
# End to end on the real program under Xvfb: the splash in the frame's client area.
# It stands centred in the client area without a caption bar, its picture at its natural
# size (300 x 186 pixels); a key press leaves it up; a click on it closes it at once,
# well before its five-second timer. Screenshots are left in $CANTARO_E2E_SHOTS (default:
# the test's temporary folder, printed at the end).
# Usage: e2e_splash.sh PATH_TO_CANTARO. Exit 77 (skipped) when Xvfb, xdotool, xwd or
# python3 are missing.
set -uo pipefail
program=$(realpath "${1:?usage: e2e_splash.sh PATH_TO_CANTARO}")
here=$(cd "$(dirname "$0")" && pwd)
source "$here/e2e_common.sh"
now() { date +%s.%N; }
# Measures a dump of the frame window (xwd -id): prints "COLOURS" for the client box, or
# with "splash" the splash's place: "LEFT TOP RIGHT BOTTOM" margins of the region that
# differs from the client area's background, then the picture's "TOP WIDTH HEIGHT"
# (the extent of its dark blue ground) relative to that region. Reads only what it
# needs, so that it is quick enough to time a click by.
measure() {  # measure DUMP X Y W H [splash]
  python3 - "$@" <<'EOF'
import struct, sys
path, x, y, w, h = sys.argv[1], *map(int, sys.argv[2:6])
mode = sys.argv[6] if len(sys.argv) > 6 else 'colours'
data = open(path, 'rb').read()
f = struct.unpack('>25I', data[:100])
header, width, height, bpp, bpl, ncolors = f[0], f[4], f[5], f[11], f[12], f[19]
if bpp != 32:
    raise SystemExit('only 32-bit dumps are read')
base = header + 12 * ncolors
x0, x1 = max(0, x), min(width, x + w)
y0, y1 = max(0, y), min(height, y + h)
def pixels(yy):
    line = data[base + yy * bpl + 4 * x0: base + yy * bpl + 4 * x1]
    return [line[i:i + 3] for i in range(0, len(line), 4)]
rows = [pixels(yy) for yy in range(y0, y1)]
if mode == 'colours':
    print(len({p for r in rows for p in r}))
    sys.exit(0)
background = rows[len(rows) - 1][0]
inside = [(i, j) for i, r in enumerate(rows) for j, p in enumerate(r) if p != background]
if not inside:
    print('none'); sys.exit(0)
top = min(i for i, _ in inside); bottom = max(i for i, _ in inside)
left = min(j for _, j in inside); right = max(j for _, j in inside)
# The picture's dark blue and purple ground (greys, the panels' bevels, are not).
def dark_blue(p):
    b, g, r = p[0], p[1], p[2]
    return b < 0x70 and g < 0x40 and b > r + 16 and b > g + 16
pic = [(i, j) for i, j in inside if dark_blue(rows[i][j])]
if pic:
    pic_top = min(i for i, _ in pic) - top
    pic_h = max(i for i, _ in pic) - min(i for i, _ in pic) + 1
    pic_w = max(j for _, j in pic) - min(j for _, j in pic) + 1
else:
    pic_top, pic_w, pic_h = -1, 0, 0
print(left, top, len(rows[0]) - 1 - right, len(rows) - 1 - bottom, pic_top, pic_w, pic_h)
EOF
}

"$program" >"$work/out.txt" 2>&1 &
pid=$!
for ((i = 0; i < 150; i++)); do
  frame=$(xdotool search --onlyvisible --name "^Cantaro Pro$" 2>/dev/null | head -1)
  [ -n "$frame" ] && break
  sleep 0.1
done
[ -n "$frame" ] || fail "the frame \"Cantaro Pro\" did not appear"
window_geometry "$frame" || fail "no geometry of the window $frame"
fx=$X fy=$Y fw=$WIDTH fh=$HEIGHT
# The client area: below the menu bar, above the status bar.
box="2 24 $((fw - 4)) $((fh - 50))"
seen=""
for ((i = 0; i < 60; i++)); do
  xwd -id "$frame" -silent >"$work/first.xwd"
  if [ "$(measure "$work/first.xwd" $box)" -gt 8 ]; then seen=$(now); break; fi
  sleep 0.05
done
[ -n "$seen" ] || fail "no splash picture in the frame"
sleep 0.3  # the picture is drawn; let the rest of the window follow
xwd -id "$frame" -silent >"$work/splash.xwd"  # made a picture at the end: that is slow

# Centred, without a caption, the picture at its natural size.
read -r left top right bottom pic_top pic_w pic_h <<<"$(measure "$work/splash.xwd" $box splash)"
echo "splash margins left $left top $top right $right bottom $bottom;" \
  "picture ${pic_w}x$pic_h at $pic_top from the top"
[ "$left" != none ] || fail "the splash was not found in the client area"
[ $((left - right)) -ge -2 ] && [ $((left - right)) -le 2 ] ||
  fail "the splash is not centred across (margins $left and $right)"
[ $((top - bottom)) -ge -2 ] && [ $((top - bottom)) -le 2 ] ||
  fail "the splash is not centred down (margins $top and $bottom)"
[ "$pic_top" -ge 0 ] && [ "$pic_top" -lt 30 ] ||
  fail "the picture is $pic_top pixels below the splash's top: a caption bar?"
[ "$pic_w" -ge 296 ] && [ "$pic_w" -le 302 ] && [ "$pic_h" -ge 182 ] && [ "$pic_h" -le 188 ] ||
  fail "the picture is drawn ${pic_w}x$pic_h, not at its natural 300x186"

# A key press leaves the splash up.
xdotool windowfocus --sync "$frame" 2>/dev/null
xdotool key space
sleep 0.7
xwd -id "$frame" -silent >"$work/key.xwd"
[ "$(measure "$work/key.xwd" $box)" -gt 8 ] || fail "a key press closed the splash"

# A click on the picture closes it at once.
xdotool mousemove $((fx + fw / 2)) $((fy + fh / 2)) click 1
clicked=$(now)
closed=""
for ((i = 0; i < 40; i++)); do
  xwd -id "$frame" -silent >"$work/click.xwd"
  if [ "$(measure "$work/click.xwd" $box)" -le 4 ]; then closed=$(now); break; fi
  sleep 0.05
done
[ -n "$closed" ] || fail "a click on the splash did not close it"
read -r after_click after_seen click_at <<<"$(python3 -c "print(round($closed - $clicked, 2), round($closed - $seen, 2), round($clicked - $seen, 2))")"
echo "closed ${after_click}s after the click, ${after_seen}s after the splash showed"
# On a machine so loaded that the click came late, the splash's own five-second timer may
# be what closed it; such a run cannot tell the two apart and says so instead of failing.
if python3 -c "import sys; sys.exit(0 if $click_at >= 3.5 else 1)"; then
  kill "$pid"
  echo "SKIPPED: the click came ${click_at}s after the splash showed; too late to tell it from the timer"
  exit 77
fi
python3 -c "import sys; sys.exit(0 if $after_click < 1.5 and $after_seen < 4.5 else 1)" ||
  fail "the splash closed only ${after_click}s after the click (${after_seen}s after it showed)"
kill "$pid"
wait "$pid" 2>/dev/null
python3 "$here/xwd_tool.py" png "$work/splash.xwd" "$shots/splash.png"
python3 "$here/xwd_tool.py" png "$work/click.xwd" "$shots/after_click.png"
echo "screenshots: $shots/splash.png $shots/after_click.png"
echo "PASSED"
