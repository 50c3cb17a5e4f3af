# The about box.
resource KRD008_RSC "KRD95$krd008"

window {
  label "ABOUT$WINDOW"
  attr 0x10
  at - -
  size 267 185
  font "MS Sans Serif" 8 - 400
  frame 0x2000
  panel { rect 0 0 267 185 bevel 5 0 0 }
  panel { field 1 rect 39 13 190 44 bevel 2 -1 0 }
  image { field 2 rect 41 15 185 40 name "KRD95S.GIF" }
  string { field 3 attr 0x10 rect 0 62 267 10 text "Cantaro Pro" }
  string { field 4 attr 0x10 rect 0 72 267 10 text "A catalogue of recorded songs" }
  string { field 5 attr 0x10 rect 0 82 267 10 text "Version 0.1" }
  string { field 6 attr 0x10 rect 0 92 267 10 text "" }
  string { field 7 attr 0x10 rect 0 102 267 10 text "Keep one record per song: artist, title, album," }
  string { field 8 attr 0x10 rect 0 112 267 10 text "media, file number, release date and notes." }
  string { field 9 attr 0x10 rect 0 122 267 10 text "" }
  string { field 10 attr 0x10 rect 0 132 267 10 text "Several stations may share one song file;" }
  string { field 11 attr 0x10 rect 0 142 267 10 text "a song changed meanwhile is reported, not overwritten." }
  string { field 12 attr 0x10 rect 0 152 267 10 text "" }
  button { field 13 rect 106 165 55 14 text "&OK" flags 1 }
}
