/*
 * Tells the user that a named feature is missing, in an information box with just an OK button,
 * run inside a procedure frame without the song file.
 */
#include "app/procedure.h"
#include "app/procedures.h"
#include "window/message_box.h"

namespace cantaro::app {

std::string NotAvailableText(const std::string& what) {
  return what + " is not available yet in this version of Cantaro Pro.";
}

void NotAvailable(const std::string& argument) {
  Procedure procedure(Procedure::SongFileUse::kNone);
  (void)window::Message(NotAvailableText(argument), "Cantaro Pro", window::InformationIconName(),
                        window::kButtonOk, window::kButtonOk);
}

}  // namespace cantaro::app
