# The song browse: one page of songs in one of four key orders.
resource KRD002_RSC "KRD95$krd002"

window {
  label "BROWSECANTARO$QUICKWINDOW"
  attr 0x810
  at - -
  size 380 189
  font "MS Sans Serif" 8 - 400
  title "Browse Cantaro Pro Database"
  icon "WINPYR.ICO"
  help "BrowseCantaro"
  frame 0x3004
  menubar {
    menu {
      field 10
      text "&Browse"
      message "Find songs in this list"
      item {
        field 11
        text "&Find\x85\tCtrl+F"
        message "Show only the songs that contain a text"
      }
      item { field 12 text "Show &All" message "Show every song again" }
    }
  }
  list {
    field 1
    attr 0x803
    format "80L(2)|M~Artist~L(2)@s30@80L(2)|M~Title~L(2)@s30@80L(2)|M~Album~L(2)@s30@80L(2)|M~Media~L(2)@s20@48L(2)|M~File Number~L(2)@s10@80R(2)|M~Release Date~C(0)@d2@"
    rect 44 8 328 145
    message "Browsing Records"
    source queue 0
    colour -1
  }
  panel { field 2 rect 40 159 336 24 bevel -1 -1 0 }
  sheet {
    field 3
    rect 4 3 372 154
    tab { text "By Artist" }
    tab { text "By Title" }
    tab { text "By Album" }
    tab { text "By Media" }
  }
  button { field 4 rect 50 162 56 18 text "&Add" icon builtin 2 0x7F06 }
  button { field 6 rect 114 162 56 18 text "Cop&y" icon builtin 2 0x7F09 }
  button { field 5 rect 178 162 56 18 text "&Change" icon builtin 2 0x7F05 }
  button { field 7 rect 242 162 56 18 text "&Delete" icon builtin 2 0x7F08 }
  button { field 8 rect 317 162 52 18 text "Cl&ose" icon "C:\\ICON\\EXIT.ICO" }
  image { field 9 rect 6 84 - - name "TRUMPET.GIF" }
}
