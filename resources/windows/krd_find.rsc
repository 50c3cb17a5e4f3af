# The browse's Find dialog: the text the songs must contain and where to look for it.
resource KRD_FIND_RSC "KRD95$krd_find"

window {
  label "BROWSECANTARO:FIND$FINDWINDOW"
  attr 0x10
  at - -
  size 206 92
  font "MS Sans Serif" 8 - 400
  title "Find Songs"
  frame 0x2040
  prompt { field 1 rect 6 9 - - text "Fi&nd what:" }
  entry {
    field 2
    use string 64
    rect 50 8 150 10
    picture "s64"
  }
  option {
    field 3
    attr 0x200
    use string 20
    rect 6 24 194 42
    caption "&Look in"
    radio { field 4 rect 12 36 - - text "All four" }
    radio { field 5 rect 12 50 - - text "Artist" }
    radio { field 6 rect 70 36 - - text "Title" }
    radio { field 7 rect 70 50 - - text "Album" }
    radio { field 8 rect 128 36 - - text "Notes" }
  }
  button { field 9 rect 94 72 50 16 text "OK" flags 1 }
  button { field 10 rect 150 72 50 16 text "Cancel" }
}
