// The song reports: SongReportRun (song_report_logic.h) decides; this file gives it the
// progress window, the report view over the song file and the report, then previews and
// prints the pages.
#include "app/song_reports.h"

#include <array>
#include <cstdint>

#include "access/call.h"
#include "access/view.h"
#include "app/file_warning.h"
#include "app/page_queue.h"
#include "app/procedure.h"
#include "app/report_preview.h"
#include "app/song_file.h"
#include "app/song_report_logic.h"
#include "app/thread_data.h"
#include "report/output_device.h"
#include "report/report.h"
#include "values/error.h"
#include "values/string_stack.h"
#include "vdb/driver/driver.h"
#include "window/definitions/event_codes.h"
#include "window/definitions/property_numbers.h"
#include "window/engine/accept_loop.h"
#include "window/engine/control_ops.h"
#include "window/engine/engine.h"
#include "window/engine/property.h"

namespace cantaro::app {
namespace {

namespace w = window;

constexpr char kReference[] = "KRD16$";
constexpr char kFileLabel[] = "Cantaro";
constexpr access::DriverArg kViewOpenMode = 0x42;
// The view projects the six record fields.
constexpr uint8_t kReportViewDescription[] = {0, 6, 0, 1, 0, 2, 0, 3, 0, 4, 0, 5, 0, 6, 0, 0};

enum SongField : uint8_t { kArtist, kTitle, kAlbum, kMedia };

// Everything that differs between the four reports. The view's key and the order of the first four
// detail fields are chosen together, so the field the songs are sorted by is printed first.
struct SongReportKind {
  const char* stem;
  const char* report_label;
  const char* progress_label;
  int key;                              // SongKey index
  std::array<SongField, 4> first_four;  // what detail fields 1 to 4 show
  const char* document;                 // the print job's name, as the spooler lists it
};

// The space after \x96 matters: a hex escape takes in every hex digit that follows it, so a letter
// from A to F directly behind it would change the character.
constexpr SongReportKind kByArtist{
    "krd003", "PRINTSNG:SONGSBYARTIST$REPORT",   "PRINTSNG:SONGSBYARTIST$PROGRESSWINDOW",
    0,        {kArtist, kTitle, kAlbum, kMedia}, "Cantaro Pro \x96 Songs by Artist"};
constexpr SongReportKind kByTitle{
    "krd004", "PRINTSNG:SONGSBYTITLE$REPORT",    "PRINTSNG:SONGSBYTITLE$PROGRESSWINDOW",
    1,        {kTitle, kArtist, kAlbum, kMedia}, "Cantaro Pro \x96 Songs by Title"};
constexpr SongReportKind kByAlbum{
    "krd005", "PRINTSNG:SONGSBYALBUM$REPORT",    "PRINTSNG:SONGSBYALBUM$PROGRESSWINDOW",
    2,        {kAlbum, kTitle, kArtist, kMedia}, "Cantaro Pro \x96 Songs by Album"};
constexpr SongReportKind kByMedia{
    "krd006", "PRINTSNG:SONGSBYMEDIA$REPORT",    "PRINTSNG:SONGSBYMEDIA$PROGRESSWINDOW",
    3,        {kMedia, kTitle, kAlbum, kArtist}, "Cantaro Pro \x96 Songs by Media"};

// Built on first use, so a maker can be set even while other static objects are still being
// constructed. It starts out empty, which RunSongReport tests before calling it.
ReportDeviceMaker& DeviceMaker() {
  static ReportDeviceMaker maker;
  return maker;
}

// Gives the address inside the record buffer, not a copy, so a report bound to it prints whichever
// song was read last. The final return only serves a value outside the enumeration.
void* FieldAddress(SongRecord& song, SongField field) {
  switch (field) {
    case kArtist: return song.artist;
    case kTitle: return song.title;
    case kAlbum: return song.album;
    case kMedia: return song.media;
  }
  return song.artist;
}

// Passes the option on the string stack. Whatever the call leaves above the starting depth is
// dropped, so the stack is balanced whether or not the option was taken off or an answer was
// pushed.
void SendOption(std::string_view option) {
  const size_t depth = values::StringStackDepth();
  values::PushCopy(option);
  access::CallFile(vdb::kOpSendOption, SongFile());
  while (values::StringStackDepth() > depth) values::Drop();
  values::ClearError();  // the answer is of no interest
}

// The report's view over the calling thread's instance of the song file.
class ReportView {
 public:
  // The declaration keeps a pointer to this object's own files_ array, which is why copying is
  // deleted: a copy would point into the original.
  ReportView() {
    files_[0] = SongFile();
    view_.driver = &access::ViewEntry;
    view_.description = kReportViewDescription;
    view_.files = files_;
  }
  ~ReportView() { Close(); }
  ReportView(const ReportView&) = delete;
  ReportView& operator=(const ReportView&) = delete;

  access::ViewDecl* decl() { return &view_; }
  // Runs twice on the normal path, once from RunSongReport and once from the destructor, and also
  // for a view that was never opened. The error is cleared so that later checks do not see it.
  void Close() {
    access::CallView(vdb::kOpCloseFile, &view_);
    values::ClearError();
  }

 private:
  access::ViewDecl view_;
  access::FileDecl* files_[1] = {};
};

class EngineReportHost : public SongReportHost {
 public:
  EngineReportHost(const SongReportKind& kind, ReportView& view, report::Report& report,
                   PageQueue& pages, uint8_t& progress_value)
      : kind_(kind), view_(view), report_(report), pages_(pages), progress_value_(progress_value) {}

  // Key position and filter are set before the view opens. The two error checks are separate, so
  // both warnings can appear; neither stops the run, which is decided by the result of the first
  // read.
  void StartView() override {
    access::CallKey(vdb::kOpSetKeyStart, SongKey(kind_.key));
    access::SetViewProperty(view_.decl(), access::kViewFilter, "");
    if (values::GetErrorCode() != 0) (void)FileWarning(kWarnViewOpen, kFileLabel);
    access::CallView(vdb::kOpOpenFile, view_.decl(), {kViewOpenMode});
    if (values::GetErrorCode() != 0) (void)FileWarning(kWarnViewOpen, kFileLabel);
  }
  int ReadNextSong() override {
    access::CallView(vdb::kOpReadNext, view_.decl());
    return values::GetErrorCode();
  }
  void Warn(int kind) override { (void)FileWarning(kind, kFileLabel); }
  // The preview list is attached only once the report is open. On false the run marks itself
  // failed and posts the close.
  bool OpenReport() override {
    if (!report_.Open()) return false;
    report_.SetPreviewList(pages_.decl());
    return true;
  }
  void PrintDetail() override { report_.Print(report::kDetailBand); }
  // progress_value_ is the variable bound to the window in RunSongReport, so it must be stored
  // before the window is redisplayed. With 60 songs the first call brings 1 (100 / 60, truncated).
  void ShowProgress(uint8_t value, const std::string& text) override {
    progress_value_ = value;
    w::SetProperty(kProgressText, w::prop::kText, text);
    w::Display();
  }
  // Only queues the event: the accept loop is still running when this returns, and a timer event
  // may arrive first, which the run then ignores.
  void PostClose() override { w::Post(w::kEventCloseWindow); }

 private:
  const SongReportKind& kind_;
  ReportView& view_;
  report::Report& report_;
  PageQueue& pages_;
  uint8_t& progress_value_;
};

// Sets up window, report and view, lets SongReportRun drive the printing from the window's events,
// then previews the pages if the run completed. Declaration order matters, since the destructors
// run in reverse.
void RunSongReport(const SongReportKind& kind) {
  const std::string reference = std::string(kReference) + kind.stem;
  uint8_t progress_value = 0;
  void* window_variables[] = {&progress_value, nullptr};
  w::Window window(w::WindowObjectKind::kWindow, reference, kind.progress_label, window_variables);
  PageQueue pages;
  // Report procedures keep a right-button key code: they are not started by a click on
  // a window of their own.
  Procedure procedure(Procedure::SongFileUse::kUses);
  // Declared after the procedure so that view and report are gone before the song file
  // closes on the way out.
  SongRecord& song = *SongRecordOf(SongFile());
  // The order is the binding: first_four, then file number, then release date, ended by a null. By
  // title that gives title, artist, album, media. The pointers lead into the record buffer, so
  // each read changes what the next detail band prints.
  void* report_variables[] = {FieldAddress(song, kind.first_four[0]),
                              FieldAddress(song, kind.first_four[1]),
                              FieldAddress(song, kind.first_four[2]),
                              FieldAddress(song, kind.first_four[3]),
                              song.file_number,
                              &song.release_date,
                              nullptr};
  std::unique_ptr<report::Report> report =
      report::Report::Create(reference, kind.report_label, report_variables);
  // Calling an empty std::function would throw, hence the test. The maker is called once per
  // report, so each report owns its device.
  if (DeviceMaker()) report->UseDevice(DeviceMaker()());
  report->SetDocumentName(kind.document);
  ReportView view;

  // Counted before any song is read, as the base of the percentage. A negative count is passed on
  // as 0, which makes the progress 100 at the first song.
  const int32_t songs = access::CallFile(vdb::kOpCountRecords, SongFile());
  values::ClearError();
  if (!w::OpenWindow(window)) return;
  // The callback holds the window by reference; the window is declared before the procedure and so
  // outlives it.
  procedure.WindowOpened([&window] { w::CloseWindow(window); });
  progress_value = 0;
  w::SetProperty(kProgressText, w::prop::kText, ReportProgress::InitialText());
  w::SetProperty(0, w::prop::kText, "Generating Report");
  w::SetProperty(kProgressMessage, w::prop::kText, "");
  // Stays on for all the reading in the loop below. Nothing returns between here and the matching
  // "off", so Cancel and read errors also reach it.
  SendOption("QUICKSCAN=on");

  EngineReportHost host(kind, view, *report, pages, progress_value);
  SongReportRun run(host, songs < 0 ? 0 : songs);
  bool opened = false;
  for (w::AcceptLoop loop; loop.Next();) {
    switch (w::Event()) {
      case w::kEventOpenWindow:
        // A repeated open-window event must not run this again: it would read past a song that was
        // not yet printed and open the report a second time.
        if (!opened) run.OnOpenWindow();
        opened = true;
        break;
      // The song in the buffer is printed, then the next one read. With 60 songs, the open event
      // reads song 1 and three ticks print 25, 25 and 10; the read after song 60 ends the data.
      case w::kEventTimer: run.OnTimer(); break;
      default:
        if (w::Accepted() == kProgressCancel) run.OnCancel();
        break;
    }
  }

  SendOption("QUICKSCAN=off");
  // The progress window has done its work: it goes before the preview shows rather than
  // staying behind it until the procedure returns.
  w::CloseWindow(window);
  if (run.completed()) {
    procedure.set_response(kResponseCompleted);
    // The last page is ended before the pages are counted, as it is usually only partly filled.
    report->EndPage();
    if (pages.Count() > 0) {
      ReportPreview(pages);
      // The response is read again after the preview, so the pages are printed only if it still
      // says completed.
      if (ThreadResponse() == kResponseCompleted) report->FlushPreview();
    }
  } else {
    procedure.set_response(kResponseCancelled);
  }
  report->Close();  // the page files go, printed or not
  pages.Free();
  view.Close();
}

}  // namespace

void SetReportDeviceMaker(ReportDeviceMaker maker) { DeviceMaker() = std::move(maker); }

// The argument is part of the signature but is ignored by all four procedures.
void PrintSongsByArtist(const std::string&) { RunSongReport(kByArtist); }
void PrintSongsByTitle(const std::string&) { RunSongReport(kByTitle); }
void PrintSongsByAlbum(const std::string&) { RunSongReport(kByAlbum); }
void PrintSongsByMedia(const std::string&) { RunSongReport(kByMedia); }

}  // namespace cantaro::app
