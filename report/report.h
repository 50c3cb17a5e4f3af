// Reports: a report definition opened like a window, whose detail bands are printed once
// per record and laid out on pages that go to the printer or, for a preview, to page
// files listed in the application's preview list.
//
// How the song reports use it:
//
//   void* vars[] = {artist, title, album, media, file_number, release_date, nullptr};
//   auto report = Report::Create("KRD16$krd003", "PRINTSNG:SONGSBYARTIST$REPORT", vars);
//   if (!report->Open()) ...;              // posts the error (fatal ones stop the program)
//   report->SetPreviewList(&page_queue);   // property 0x7C53: pages become page files
//   for each song: report->Print();        // PRINT of the detail band (-1)
//   report->EndPage();                     // ENDPAGE: every waiting band is placed
//   REPORTPREVIEW(page_queue) ...          // shows the files named in the queue
//   if (print) report->FlushPreview();     // property 0x7C54 set: the listed pages print
//   report->Close();                       // deletes every page file the report made
//
// Pages are composed from the waiting band images in batches: a page is laid out when
// more than two detail areas' worth of bands wait, or when the application ends the
// page or closes the report. Each page carries the page header and footer; a page-number
// string always shows the number of the page it stands on.
//
// Errors follow the run-time's rules: Open posts 525 "Report is already open" and the
// window-definition errors (501, 502) through values::PostError and returns false; 523
// "Metafile record too large in report" and 524 "Unexpected error opening printer
// device" are fatal (values::RaiseFatal). A spooler that refuses the job marks the report
// cancelled: later PRINT and ENDPAGE calls do nothing, and nothing is reported.
//
// Threads: a report belongs to the procedure thread that created it (the run lock
// serialises everything else); it draws without involving the GUI thread.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "access/declarations.h"
#include "report/output_device.h"

namespace cantaro::report {

// Report property numbers handled by SetProperty / GetProperty.
inline constexpr int kPropTotalFirst = 0x7C40;  // 0x7C40..0x7C45: computed kind = n - 0x7C3F
inline constexpr int kPropTotalLast = 0x7C45;
inline constexpr int kPropPreview = 0x7C53;    // set: bind the preview list (SetPreviewList)
inline constexpr int kPropNoPreview = 0x7C54;  // get: 1 when not previewing; set: flush

// The field number PRINT names by default: the detail band of this program's reports.
inline constexpr int32_t kDetailBand = -1;

class ReportEngine;  // report/report_engine.h: the object behind a Report

class Report {
 public:
  // Declares a report: the definition's source reference ("KRD16$krd003") and structure
  // label, and the variable list, a null-terminated array of variable addresses, one for
  // each use descriptor of the definition in record order (for the song reports the six
  // detail fields). Strings and the list are copied; the variables must outlive the
  // report. Nothing is loaded until Open.
  static std::unique_ptr<Report> Create(std::string_view reference, std::string_view label,
                                        void* const* variables);
  // Destroying an open report places nothing more, but ends its job and deletes its page
  // files as Close does.
  ~Report();
  Report(const Report&) = delete;
  Report& operator=(const Report&) = delete;

  // Uses `device` instead of the printer of the process-wide settings (call before Open;
  // the report owns it). Without this, Open fetches the printer settings silently.
  void UseDevice(std::unique_ptr<OutputDevice> device);

  // OPEN: loads the definition, builds the bands, reads the device's characteristics and
  // binds the variables; page number 1, nothing waiting. False after posting 525 when
  // already open, 502 when the definition is missing, 501 when the variable list runs
  // short.
  [[nodiscard]] bool Open();
  bool IsOpen() const;

  // Property 0x7C53: from now on finished pages are written to page files whose names
  // are appended to `queue` (the name assigned to the entry's first field). The queue
  // stays the application's; it must outlive the binding (Close releases it). nullptr
  // turns the preview off.
  void SetPreviewList(access::QueueDecl* queue);
  // Property 0x7C54 read as "previewing": true while a preview list is bound.
  bool Previewing() const;

  // PRINT: records the detail band with field number `band` with the variables' current
  // values and queues it; may lay out one page. A number that names no detail band
  // records nothing. Does nothing when the report is not open or cancelled.
  void Print(int32_t band = kDetailBand);

  // ENDPAGE: places every waiting band and finishes the page holding the last of them.
  // With nothing waiting nothing happens (no empty page).
  void EndPage();

  // Property 0x7C54 set to non-zero: preview off, then every page listed in the preview
  // list is printed in list order and its entry removed (a file that cannot be loaded
  // is skipped, its entry still removed). An empty list starts no job.
  void FlushPreview();

  // CLOSE: as EndPage, then ends the print job, deletes every page file this report
  // created (newest first, printed or not), releases the preview list. Nothing happens
  // when the report is not open. The report can be opened again.
  void Close();

  // The name the print job carries, which the spooler shows (8-bit program text); the
  // definition's title until set. Takes effect when the job starts.
  void SetDocumentName(std::string_view name);

  // The number the next page gets (1 after Open).
  int PageNumber() const;
  // True after the spooler refused the job.
  bool Cancelled() const;
  // The page files this report created and has not deleted yet, oldest first.
  const std::vector<std::string>& PageFiles() const;

  // Report properties by number: 0x7C54 as above ("1" or "0"); 0x7C40..0x7C45 on the
  // computed string with field number `field` set its kind. Unknown numbers read as ""
  // and are ignored when set.
  std::string GetProperty(int property, int32_t field = 0) const;
  void SetProperty(int property, std::string_view value, int32_t field = 0);

 private:
  explicit Report(std::unique_ptr<ReportEngine> engine);
  std::unique_ptr<ReportEngine> engine_;
};

}  // namespace cantaro::report
