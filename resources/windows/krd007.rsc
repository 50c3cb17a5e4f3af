# The song form: add, copy, change a song.
resource KRD007_RSC "KRD95$krd007"

window {
  label "UPDATECANTARO$QUICKWINDOW"
  attr 0x810
  at - -
  size 200 188
  font "MS Sans Serif" 8 - 400
  title "Update the Cantaro Database"
  icon "WINPYR.ICO"
  help "UpdateCantaro"
  frame 0x3004
  sheet {
    field 1
    rect 4 4 192 162
    tab {
      text "&General"
      prompt { field 2 rect 8 20 - - text "&Artist:" }
      entry { field 3 use string 30 rect 68 20 124 10 picture "s30" }
      prompt { field 4 rect 8 34 - - text "&Title:" }
      entry { field 5 use string 30 rect 68 34 124 10 picture "s30" }
      prompt { field 6 rect 8 48 - - text "&Album:" }
      entry { field 7 use string 30 rect 68 48 124 10 picture "s30" }
      option {
        field 8
        attr 0x200
        use string 20
        rect 67 60 125 62
        caption "&Media"
        radio { field 9 rect 73 71 - - text "CD" }
        radio { field 10 rect 73 82 - - text "LP" }
        radio { field 11 rect 73 92 - - text "7\" Single" }
        radio { field 12 rect 117 70 - - text "Cassette (Dolby B)" }
        radio { field 13 rect 117 82 - - text "Cassette (Dolby C)" }
        radio { field 14 rect 117 94 - - text "Cassette (Dolby S)" }
        radio { field 15 rect 117 106 - - text "Cassette (DBX)" }
        radio { field 16 rect 73 105 - - text "Other" }
      }
      prompt { field 17 rect 7 126 - - text "&File Number:" }
      entry { field 18 use string 10 rect 67 126 44 10 picture "s10" }
      prompt { field 19 rect 7 140 - - text "&Release Date:" }
      entry { field 20 use long 4 rect 67 140 104 10 picture "d2" }
    }
    tab {
      text "&Notes"
      prompt { field 21 rect 8 20 - - text "&Notes:" }
      text { field 22 use memo 2000 rect 35 20 157 142 }
    }
  }
  button { field 23 rect 87 168 52 18 text "&OK" icon builtin 2 0x7F13 flags 1 }
  button { field 24 rect 143 168 52 18 text "Cancel" icon builtin 2 0x7F14 }
}
