# The progress window of importing songs from a music folder.
resource KRD010_RSC "KRD16$krd010"

window {
  label "IMPORTSONGS$PROGRESSWINDOW"
  attr 0x10
  at - -
  size 180 59
  font "MS Sans Serif" 8 - 400
  title "Importing Songs"
  frame 0x2040
  timer 1
  progress { field 1 use byte 1 rect 15 15 150 12 range 0 100 }
  string { field 2 attr 0x10 rect 0 3 180 10 text "" }
  string { field 3 attr 0x10 rect 0 30 180 10 text "" }
  button { field 4 rect 65 42 50 15 text "Cancel" }
}
