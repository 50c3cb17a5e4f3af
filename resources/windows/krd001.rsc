# The application frame of the catalogue.
resource KRD001_RSC "KRD16$krd001"

window {
  label "MAIN$APPFRAME"
  attr 0x800
  at - -
  size 400 220
  font "MS Sans Serif" 8 - 400
  title "Cantaro Pro"
  icon "WINPYR.ICO"
  frame 0x1820
  status [ -1 80 120 45 ]
  menubar {
    menu {
      text "&File"
      message "Set up the printer or leave the program"
      item { field -1 text "&Print Setup ..." message "Setup printer" action 0x10 }
      item { attr 0x10 }
      item { field -16 text "&Import Songs from Folder\x85" message "Add a song for every audio file of a folder" }
      item { attr 0x10 }
      item { field -2 text "E&xit" message "Exit this application" action 0x0f }
    }
    menu {
      text "&Edit"
      message "Move text to and from Windows Clipboard"
      item { field -3 text "Cu&t" message "Remove item to Windows Clipboard" action 0x0a }
      item { field -4 text "&Copy" message "Copy item to Windows Clipboard" action 0x0b }
      item { field -5 text "&Paste" message "Paste contents of Windows Clipboard" action 0x0c }
    }
    menu {
      text "&Browse"
      message "Browse the song database"
      item { field -6 text "Browse Cantaro Pro Database" message "Browse Cantaro Database" }
    }
    menu {
      field -7
      text "&Reports"
      message "Print a report of the songs"
      item { field -8 text "Print By &Artist" message "Print ordered by Songs By Artist" }
      item { field -9 text "Print By &Title" message "Print ordered by Songs By Title" }
      item { field -10 text "Print By A&lbum" message "Print ordered by Songs By Album" }
      item { field -11 text "Print By &Media" message "Print ordered by Songs By Media" }
    }
    menu {
      text "&Window"
      message "Create and Arrange windows"
      action 1
      item { field -12 text "T&ile" message "Make all open windows visible" action 2 }
      item { field -13 text "&Cascade" message "Stack all open windows" action 3 }
      item { field -14 text "&Arrange Icons" message "Align all window icons" action 4 }
    }
    menu {
      text "&Help"
      message "Windows Help"
      item { field -15 text "&About" message "Help About This Program" }
    }
  }
}
