# The report preview and its two dialogs.
resource KRD_SF_RSC "KRD95$krd_sf"

window {
  label "REPORTPREVIEW$PREVIEW:WINDOW"
  attr 0x800
  at - -
  size - -
  font "MS Sans Serif" 10 - 400
  title "Report Preview"
  icon builtin 2 0x7F03
  frame 0x6820
  status [ -1 90 70 ]
  menubar {
    menu {
      field 1
      text "&File"
      item { field 2 text "&Print" message "Print the report" }
      item { attr 0x10 }
      item { field 3 text "E&xit" message "Exit without printing the report" }
    }
    menu {
      field 4
      text "&View"
      item { field 5 text "&Next Page(s)" message "View the next page or pages of the report" }
      item { field 6 text "&Previous Page(s)" message "View the next page or pages of the report" }
      item { attr 0x10 }
      item { field 7 text "&Jump to a page" message "Jump to a specific page of the report" }
      item { attr 0x10 }
      item { field 8 text "&Change Display" message "Change the number of pages displayed" }
    }
    menu {
      field 9
      text "&Zoom"
      item { field 10 attr 0x01 use byte 1 text "No &Zoom" }
      item { attr 0x10 }
      item { field 11 attr 0x01 use byte 1 text "Page &Width" }
      item { field 12 attr 0x01 use byte 1 text "&50 Percent" }
      item { field 13 attr 0x01 use byte 1 text "&75 Percent" }
      item { field 14 attr 0x01 use byte 1 text "&100 Percent" }
      item { field 15 attr 0x01 use byte 1 text "&200 Percent" }
      item { field 16 attr 0x01 use byte 1 text "&300 Percent" }
    }
  }
  toolbar {
    size 341 18
    button { field 17 rect 3 2 14 14 tip "Print this report" icon builtin 2 0x7F03 }
    button { field 18 rect 19 2 14 14 tip "Exit without printing the report" icon builtin 2 0x7F0D }
    button { field 19 rect 37 2 14 14 tip "Zoom in on a page of the report" icon builtin 2 0x7F0E }
    prompt { rect 60 4 - - text "&Page:" }
    spin { field 20 use long 4 rect 85 3 33 12 picture "n4" range 1 10 step 1 }
    prompt { rect 123 4 - - text "&Across:" }
    spin {
      field 21
      use long 4
      rect 152 3 20 12
      message "Select the number of thumbnails in a row"
      picture "N2"
      range 1 10
      step 1
    }
    prompt { rect 177 4 - - text "&Down:" }
    spin {
      field 22
      use long 4
      rect 202 3 20 12
      message "Select the number of thumbnails in a column"
      picture "n2"
      range 1 10
      step 1
    }
  }
}

window {
  label "PREVIEW:JUMPTOPAGE$JUMPWINDOW"
  attr 0x10
  at - -
  size 181 26
  font "MS Sans Serif" 10 - 400
  title "Jump to a Report Page"
  frame 0x2000
  prompt { field 1 rect 5 8 - - text "&Page:" }
  spin {
    field 2
    use long 4
    rect 30 7 50 12
    message "Select a page of the report"
    picture "n5"
    range 1 99999
    step 1
  }
  button { field 3 rect 89 7 40 12 tip "Jump to the selected page" text "OK" flags 1 }
  button { field 4 rect 134 7 40 12 tip "Cancel this selection" text "Cancel" }
}

window {
  label "PREVIEW:SELECTDISPLAY$SELECTWINDOW"
  at - -
  size 141 64
  font "MS Sans Serif" 10 - 400
  title "Change the Report Display"
  frame 0x2000
  group {
    field 1
    attr 0x200
    rect 3 2 135 43
    caption "Pages Displayed"
    group {
      attr 0x200
      rect 7 10 62 32
      caption "Across"
      spin { field 2 use long 4 rect 13 22 50 12 picture "N2" range 1 10 step 1 }
    }
    group {
      attr 0x200
      rect 72 10 62 32
      caption "Down"
      spin { field 3 use long 4 rect 79 22 50 12 picture "N2" range 1 10 step 1 }
    }
  }
  button { field 4 rect 98 47 40 14 text "OK" action 0x0f }
}
