# The songs report in the order of SNG:SONGSBYALBUM, and its progress window.
resource KRD005_RSC "KRD16$krd005"

report {
  label "PRINTSNG:SONGSBYALBUM$REPORT"
  attr 0x200
  area 1000 1720 6000 7281
  font "Arial" 10 - 400
  header {
    at 1000 1000
    size 6000 719
    string { attr 0x10 rect 0 20 6000 220 text "Songs by Album" font - - - 700 }
    box { rect 0 260 6000 460 pen 0xC0C0C0 -1 }
    line { rect 1500 260 0 460 }
    line { rect 3000 260 0 460 }
    line { rect 4500 260 0 460 }
    string { attr 0x1000 rect 50 310 1400 170 text "Album" }
    string { attr 0x1000 rect 1550 310 1400 170 text "Title" }
    string { attr 0x1000 rect 3050 310 1400 170 text "Artist" }
    string { attr 0x1000 rect 4550 310 1400 170 text "Media" }
    string { attr 0x1000 rect 3042 490 1400 170 text "File Number" }
    string { attr 0x1000 rect 4542 490 1400 170 text "Release Date" }
  }
  detail {
    field -1
    at - -
    size 6000 458
    line { rect 1500 0 0 460 }
    line { rect 3000 0 0 460 }
    line { rect 4500 0 0 460 }
    vstring { field 1 use string 30 rect 50 50 1400 170 picture "s30" }
    vstring { field 2 use string 30 rect 1550 50 1400 170 picture "s30" }
    vstring { field 3 use string 30 rect 3050 50 1400 170 picture "s30" }
    vstring { field 4 use string 20 rect 4550 50 1400 170 picture "s20" }
    vstring { field 5 use string 10 rect 3042 229 1400 170 picture "s10" }
    vstring { field 6 use long 4 rect 4542 229 1400 170 picture "d2" }
    line { rect 50 460 5900 0 }
  }
  footer {
    at 1000 9000
    size 6000 219
    vstring { field 7 rect 5250 30 700 135 picture "pPage <<<#p" font "Arial" 8 - 400 computed 6 }
  }
}

window {
  label "PRINTSNG:SONGSBYALBUM$PROGRESSWINDOW"
  attr 0x10
  at - -
  size 142 59
  font "MS Sans Serif" 8 - 400
  title "Progress..."
  frame 0x2040
  timer 1
  progress { field 1 use byte 1 rect 15 15 111 12 range 0 100 }
  string { field 2 attr 0x10 rect 0 3 141 10 text "" }
  string { field 3 attr 0x10 rect 0 30 141 10 text "" }
  button { field 4 rect 45 42 50 15 text "Cancel" }
}
