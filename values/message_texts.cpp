// The built-in run-time message texts, registered as the program's "STRING" resources
// (named by the message number in decimal). Texts stand exactly as the program shows
// them, trailing blanks included ("Invalid Number Of Parameters ", "Not Supported ").
// The table is kept in this one file so that it can move to the resource sources later.
#include <cstring>
#include <vector>

#include "platform/resource.h"
#include "values/messages.h"

namespace cantaro::values {
namespace {

// One message as the table holds it. Both members point at string literals, which live as long as
// the program, so a resource entry can be built from a row without copying any text.
struct MessageRow {
  // The number is kept as text because it goes into the entry unchanged as the resource name. It
  // has to be the plain decimal form, without leading zeros or blanks, or it would not match the
  // name that belongs to the message number.
  const char* number;
  // The length is measured up to the first NUL, so a text cannot contain one. It must not be empty
  // either: MessageText treats an empty resource as no text at all.
  const char* text;
};

// The numbers must agree with the kMsg constants in messages.h, and nothing here checks for a
// missing or repeated one. System errors sit at kMsgSystemErrorBase plus the platform's number, so
// platform error 5 is row 305, apart from the run-time's own error 5 even though both read "Access
// Denied". Row 81 matters more than the others, because PostedErrorText builds its answer from it
// when a code has no text. Gaps such as 314 are therefore harmless: that code is reported with the
// text of 81 and its own number.
constexpr MessageRow kMessageTexts[] = {
    // File and record errors, posted by the record access layer, views and the file driver.
    {"2", "File Not Found"},
    {"3", "Path Not Found"},
    {"4", "Too Many Open Files"},
    {"5", "Access Denied"},
    {"7", "Memory Corrupted"},
    {"8", "Insufficient Memory"},
    {"30", "Entry Not Found"},
    {"32", "File Is Already Locked"},
    {"33", "Record Not Available"},
    {"35", "Record Not Found"},
    {"36", "Invalid Data File"},
    {"37", "File Not Open"},
    {"38", "Invalid Key File"},
    {"40", "Creates Duplicate Key"},
    {"43", "Record Is Already Held"},
    {"45", "Invalid Filename"},
    {"46", "Key File Must Be Rebuilt"},
    {"47", "Invalid Record Declaration"},
    {"48", "Unable To Log Transaction"},
    {"52", "File Already Open"},
    {"53", "Invalid Orvex File"},
    {"54", "No Create Attribute"},
    {"55", "File Must Be Shared"},
    {"56", "LOGOUT Already Active"},
    {"57", "Invalid Memo File"},
    {"63", "Exclusive Access Required"},
    {"64", "Sharing Violation"},
    {"65", "Unable To ROLLBACK Transaction"},
    {"73", "Memo File Missing"},
    {"75", "Invalid Field Type Descriptor"},
    {"76", "Invalid Index String"},
    {"77", "Unable To Access Index"},
    {"78", "Invalid Number Of Parameters "},
    {"79", "Unsupported Data Type In File"},
    {"80", "Unsupported File Driver Function"},
    {"81", "Unknown Error Posted"},
    {"88", "Invalid Key Length"},
    {"89", "Record Changed By Another Station"},
    // System errors: 300 plus the platform's error number.
    {"301", "Invalid Function"},
    {"302", "File Not Found"},
    {"303", "Path Not Found"},
    {"304", "Too Many Open Files"},
    {"305", "Access Denied"},
    {"306", "Invalid Handle"},
    {"307", "Memory Corrupted"},
    {"308", "Insufficient Memory"},
    {"309", "Invalid Memory Block"},
    {"310", "Invalid Environment"},
    {"311", "Invalid Format"},
    {"312", "Invalid Access"},
    {"313", "Invalid Data"},
    {"315", "Invalid Drive"},
    {"316", "Invalid Operation For Current Directory"},
    {"317", "Not Same Device"},
    {"318", "No More Files"},
    {"319", "Write Protect"},
    {"320", "Invalid Unit"},
    {"321", "Device Not Ready"},
    {"322", "Invalid Command"},
    {"323", "Media Checksum Failed"},
    {"324", "Invalid Length"},
    {"325", "Seek Location Inaccessible"},
    {"326", "Not DOS Disk"},
    {"327", "Sector Not Found"},
    {"328", "Out Of Paper"},
    {"329", "Write Fault"},
    {"330", "Read Fault"},
    {"331", "General Failure"},
    {"332", "Sharing Violation"},
    {"333", "Lock Violation"},
    {"334", "Wrong Disk"},
    {"335", "FCB Unavailable"},
    {"336", "Sharing Buffer Exceeded"},
    {"337", "Code Page Mismatched"},
    {"338", "Handle EOF"},
    {"339", "Handle Disk Full"},
    {"350", "Not Supported "},
    {"351", "REM Not List"},
    {"352", "Duplicate Name Encountered"},
    {"353", "Invalid Network Path"},
    {"354", "Network Busy"},
    {"355", "Device Does Not Exist"},
    {"356", "Too Many Commands"},
    {"357", "Adapter/Hardware Failure"},
    {"358", "Invalid Network Response"},
    {"359", "Unexpected Network Error"},
    {"360", "Invalid REM Adapter"},
    {"361", "Print Queue Full"},
    {"362", "No Spool Space"},
    {"363", "Print Cancelled"},
    {"364", "Network Name Deleted"},
    {"365", "Network Access Denied"},
    {"366", "Invalid Device Type"},
    {"367", "Invalid Network Name"},
    {"368", "Too Many Names"},
    {"369", "Too Many Sessions"},
    {"370", "Sharing Paused"},
    {"371", "Request Not Accepted"},
    {"372", "Network Redirection Paused"},
    {"380", "File Already Exists"},
    {"381", "Duplicate FCB"},
    {"382", "Cannot Make"},
    {"383", "Fail Critical Error"},
    {"384", "Out Of Structures"},
    {"385", "Already Assigned"},
    {"386", "Invalid Password"},
    {"387", "Invalid Parameter"},
    {"388", "Network Write Fault"},
    {"390", "System Component Not Loaded"},
    {"391", "Unknown Error"},
    // Fatal run-time errors raised by the run-time checks of compiled procedures.
    {"401", "Stack overflow"},
    {"402", "Null pointer de-reference"},
    {"403", "Termination caused by signal.  (User break or Floating point)"},
    {"404", "Arithmetic Overflow"},
    {"405", "Variable out of range"},
    {"406", "No return value from function"},
    {"407", "No matching Case Label"},
    {"408", "Long Integer Divide By Zero"},
    {"409", "Index out of range"},
    {"410", "Pure Virtual Function Called"},
    // Internal and window errors (the extra text of RaiseFatal names the module).
    {"501", "Internal error 01"},
    {"502", "Internal error 02"},
    {"503", "Internal error 03"},
    {"504", "Internal error 04"},
    {"505", "Internal error 05"},
    {"506", "Internal error 06"},
    {"507", "Internal error 07"},
    {"508", "Internal error 08"},
    {"509", "Internal error 09"},
    {"510", "Internal error 10"},
    {"511", "Internal error 11"},
    {"512", "Internal error 12"},
    {"513", "Internal error 13"},
    {"514", "Internal error 14"},
    {"515", "Internal error 15"},
    {"520", "Mismatch with OXVBX.DLL detected"},
    {"521", "VBX control is too complex"},
    {"522", "Event posted to a report control"},
    {"523", "Metafile record too large in report"},
    {"524", "Unexpected error opening printer device"},
    {"525", "Report is already open"},
    {"526", "Unable to open APPLICATION (APPLICATION already active)"},
    {"527", "Unable to open APPLICATION (system is MODAL)"},
    {"528", "Unable to open APPLICATION"},
    {"529", "Unable to open WINDOW"},
    {"530", "Unable to open MDI window (No APPLICATION active)"},
    {"531", "Unable to open MDI window (system is MODAL)"},
    {"532", "Unable to open MDI window on APPLICATION's thread"},
    {"533", "Unable to open MDI WINDOW"},
    {"534", "Too many keystrokes PRESSed"},
    {"535", "Window is already open"},
    {"536", "Window is not open"},
    {"537", "ACCEPT loop requires a window"},
    {"538", "PRINT must only be called for reports"},
    {"539", "ENDPAGE must only be called for reports"},
    {"540", "Unable to process ACCEPT (system is MODAL)"},
    {"541", "Unable to create control (system is MODAL)"},
    {"542", "Unable to complete operation (system is MODAL)"},
    {"543", "Slider controls are only available in 32-bit programs"},
    {"544", "Too Many VBX Hooks"},
    // Dynamic data exchange errors.
    {"601", "Invalid DDE channel"},
    {"602", "DDE channel is not open"},
    {"603", "DDEexecute - invalid command"},
    {"604", "DDEpoke - invalid command"},
    {"605", "DDE transaction timed out"},
    // Expression errors.
    {"800", "Invalid expression for EVALUATE"},
    {"801", "No BIND on variable"},
    {"802", "Mismatched PUSHSCOPE/POPSCOPE"},
};

// Turns the table into the form that registration takes. The list is built on the first call, not
// while the program loads, so it is ready whenever registration is first asked for. Later calls
// hand out the same list, which makes registering again cheap.
const std::vector<platform::ResourceEntry>& MessageEntries() {
  // The language runs this initializer once, even if two threads arrive together, and the list is
  // const from then on. Should an allocation throw while it is being filled, the static stays
  // uninitialized and the next call starts over.
  static const std::vector<platform::ResourceEntry> entries = [] {
    // Filled as an ordinary local, since the static itself is const and could not be appended to.
    std::vector<platform::ResourceEntry> rows;
    // Rows are taken by reference and in table order. The entries get the pointers stored in the
    // row, which lead to the literals and not to the loop variable, so they stay good after the
    // loop.
    for (const MessageRow& row : kMessageTexts) {
      // The cast only views the same characters as bytes. The size leaves out the terminating NUL
      // but counts trailing blanks: "Not Supported " gives 14, with the last blank included.
      // Trimming it would change what the program shows.
      rows.push_back({"STRING", row.number, reinterpret_cast<const uint8_t*>(row.text),
                      std::strlen(row.text)});
    }
    return rows;
  }();
  // The reference stays valid until the program ends, because the static list is not changed after
  // it is built.
  return entries;
}

}  // namespace

// Keeps no record of having run, so every call registers the whole list again. That is what lets
// the texts be restored after the resources were cleared; the once-only guard belongs to
// EnsureRegistered in messages.cpp.
void RegisterMessageTexts() { platform::RegisterResources(MessageEntries()); }

}  // namespace cantaro::values
