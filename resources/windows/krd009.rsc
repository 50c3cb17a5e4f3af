# The splash window shown while the program starts.
resource KRD009_RSC "KRD95$krd009"

window {
  label "SPLASH$WINDOW"
  attr 0x10
  at - -
  size 217 133
  font "MS Sans Serif" 8 - 400
  frame 0x2064
  panel { rect 0 0 217 133 bevel 5 0 0 }
  panel { rect 5 6 207 121 bevel -2 1 0 }
  image { field 1 rect 8 10 - - name "KRD95.GIF" }
}
