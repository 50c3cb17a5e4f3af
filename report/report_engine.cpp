/*
 * Runs a report from its definition to finished pages. Open lays out the definition and builds the
 * paginator, which calls back into this object as its PageSink. Print records a band as a picture
 * and queues it; when pages are laid out, the paginator drives BeginPage, Play, Apply and
 * FinishPage. A page goes to a metafile recorder while a preview list is bound, otherwise to the
 * device's job, which starts when first needed. Once cancelled_ is set, Print and EndPage do
 * nothing, and Release takes down what opening and printing set up.
 */
#include "report/report_engine.h"

#include <algorithm>

#include "access/record_queue.h"
#include "platform/file.h"
#include "platform/gui/gui.h"
#include "report/page_file.h"
#include "report/paper.h"
#include "report/report.h"
#include "values/error.h"
#include "values/fatal.h"
#include "window/definitions/definition_decoder.h"
#include "window/definitions/definition_format.h"
#include "window/definitions/definition_loader.h"

namespace cantaro::report {
namespace {

namespace gui = platform::gui;

constexpr int kErrInternal02 = 502;
constexpr int kErrRecordTooLarge = 523;
constexpr int kErrPrinterDevice = 524;
constexpr int kErrAlreadyOpen = 525;
// 64 MiB; a longer file is skipped before any buffer is allocated for it.
constexpr int64_t kMaxPageFileBytes = 64 << 20;

std::unique_ptr<OutputDevice> MakeScreenDevice();

}  // namespace

ReportEngine::ReportEngine(std::string_view reference, std::string_view label,
                           void* const* variables)
    : reference_(reference), label_(label) {
  for (void* const* v = variables; v != nullptr && *v != nullptr; ++v) variables_.push_back(*v);
}

// A report destroyed while open places nothing more (the preview list it would append
// to may be gone already) but still removes its page files and ends its job.
ReportEngine::~ReportEngine() { Release(); }

void ReportEngine::UseDevice(std::unique_ptr<OutputDevice> device) {
  device_ = std::move(device);
  // Passing null goes back to the printer of the settings at the next Open. A given device is kept
  // across Close and reopening, while one made by Open is dropped in Release.
  device_given_ = device_ != nullptr;
}

bool ReportEngine::Open() {
  if (open_) {
    values::PostError(kErrAlreadyOpen);
    return false;
  }
  std::optional<window::LoadedDefinition> loaded = window::LoadDefinition(reference_, label_);
  window::Record record;
  // A definition that is missing, does not decode or is not a report posts the same error.
  if (!loaded || !window::DecodeRecord(loaded->buffer, loaded->record, record).ok() ||
      record.type != window::format::kReport) {
    values::PostError(kErrInternal02);
    return false;
  }
  if (!device_given_) {
    // The printer's characteristics are read now; its job starts with the first page.
    // A paper size of the report's own (code 256) has no key: the settings' paper stays.
    const std::optional<PaperDescriptor> paper =
        ReadPaperDescriptor(loaded->buffer, loaded->record);
    // Bit 0 of the record's attributes selects landscape. It is read here, before the record is
    // moved into the layout below.
    device_ = MakePrinterDevice((record.attributes & 0x1) != 0, paper ? PaperKey(paper->code) : "");
    if (!device_) {
      if (gui::GuiRunning()) values::RaiseFatal(kErrPrinterDevice);
      // Without a printer device the report measures and records against the screen.
      device_ = MakeScreenDevice();
    }
  }
  caps_ = device_->Caps();
  auto layout = std::make_unique<ReportLayout>();
  // Built into a local and moved to layout_ only on success, so a failed Open leaves the report
  // closed and without a half-built layout.
  if (int error =
          BuildReportLayout(std::move(record), variables_, {caps_.dpi_x, caps_.dpi_y}, *layout);
      error != 0) {
    values::PostError(error);
    return false;
  }
  layout_ = std::move(layout);
  PageGeometry geometry;
  geometry.detail_area = layout_->detail_area;
  // A negative index means the report has no such band. Its position is then (0, 0), which does no
  // harm because its picture is null and is not played.
  auto at = [&](int band) {
    return band < 0 ? gui::Point{}
                    : gui::Point{layout_->bands[static_cast<size_t>(band)].rect.x,
                                 layout_->bands[static_cast<size_t>(band)].rect.y};
  };
  geometry.header_at = at(layout_->header);
  geometry.footer_at = at(layout_->footer);
  geometry.form_at = at(layout_->form);
  paginator_ = std::make_unique<Paginator>(geometry, static_cast<PageSink&>(*this));
  open_ = true;
  // Together with the new paginator, which starts at page 1 with nothing waiting, these resets
  // keep an earlier opening from showing through.
  cancelled_ = false;
  job_started_ = false;
  form_picture_.reset();
  form_recorded_ = false;
  unchanging_.clear();
  return true;
}

PicturePtr ReportEngine::Record(int band) const {
  if (band < 0) return nullptr;
  return RecordBand(*layout_, layout_->bands[static_cast<size_t>(band)], {caps_.dpi_x, caps_.dpi_y})
      .picture;
}

PicturePtr ReportEngine::RecordPageBand(int band) {
  if (band < 0) return nullptr;
  const BandLayout& b = layout_->bands[static_cast<size_t>(band)];
  // A band that shows values is recorded anew for each Print, so its picture holds the values of
  // that moment; one that shows none is recorded once and shared by the images.
  if (!ShowsNoValue(*layout_, b)) return Record(band);
  if (static_cast<size_t>(band) >= unchanging_.size()) unchanging_.resize(layout_->bands.size());
  PicturePtr& picture = unchanging_[static_cast<size_t>(band)];
  if (!picture) picture = Record(band);
  return picture;
}

double ReportEngine::Snapshot(const Total& total) const {
  const ControlLayout& c =
      layout_->bands[static_cast<size_t>(total.band)].controls[static_cast<size_t>(total.control)];
  // The `reads` reference takes precedence over the control's own variable; with neither, the
  // contribution is 0.0.
  const values::VariableReference* source = c.reads ? c.reads.get() : c.variable.get();
  return source != nullptr ? source->GetReal() : 0.0;
}

void ReportEngine::Print(int32_t field) {
  if (!open_ || cancelled_) return;
  const BandLayout* band = layout_->DetailBand(field);
  if (band == nullptr) return;
  // Page-number strings are left out because BeginPage sets their number.
  auto feeds = [&](const Total& t) {
    return t.kind != Computed::kNone && t.kind != Computed::kPageNumber && t.FedBy(*band);
  };
  // With totals only, no image is queued and so no page begins; even page-bound totals are added
  // at once.
  if (layout_->totals_only) {
    for (Total& t : layout_->totals)
      if (feeds(t)) t.Add(Snapshot(t));
    return;
  }
  BandImage image;
  image.band = band;
  // The header is recorded before this record feeds the totals, the band and footer after it. A
  // running count that stands at 4 is thus 4 while the header is recorded and 5 for the band and
  // footer.
  image.header = RecordPageBand(layout_->header);
  for (size_t i = 0; i < layout_->totals.size(); ++i) {
    Total& t = layout_->totals[i];
    if (!feeds(t)) continue;
    // Which page the band lands on is not known yet, so a page-bound contribution travels with the
    // image and is added by Apply when the image is placed. Adding it now could count it on an
    // earlier page.
    if (t.PageBound()) image.pending.push_back({static_cast<int>(i), Snapshot(t)});
    else t.Add(Snapshot(t));
  }
  RecordedBand recorded = RecordBand(*layout_, *band, {caps_.dpi_x, caps_.dpi_y});
  image.picture = std::move(recorded.picture);
  image.width = recorded.width;
  image.height = recorded.height;
  image.footer = RecordPageBand(layout_->footer);
  image.with_prior = band->with_prior;
  image.with_next = band->with_next;
  image.page_before = band->page_before;
  image.page_after = band->page_after;
  image.alone = band->alone;
  image.no_room = band->no_room;
  paginator_->Enqueue(std::move(image));
  paginator_->LayOutIfFull();
}

void ReportEngine::EndPage() {
  if (!open_ || cancelled_) return;
  paginator_->LayOutAll();
}

bool ReportEngine::StartJob() {
  // Safe to repeat: each page asks for the job, and only the first request reaches the device. The
  // name is chosen at that moment, so a later SetDocumentName does not affect a running job.
  if (job_started_) return true;
  if (cancelled_) return false;
  const std::string document =
      document_name_ ? *document_name_ : (layout_ ? layout_->title : std::string());
  if (!device_->StartJob(document)) {
    cancelled_ = true;  // the spooler refused: no message, nothing more is printed
    return false;
  }
  job_started_ = true;
  return true;
}

void ReportEngine::BeginPage(int page) {
  // Done before anything of the page is played, so that its header already shows the new number
  // and the restarted totals.
  for (Total& t : layout_->totals) {
    if (t.kind == Computed::kPageNumber) t.page = page;
    if (t.page_reset) t.Restart();
  }
  // Stays null when the job or the page is refused. Play then draws nothing, while the paginator
  // still empties its queue and LayOutAll comes to an end.
  page_target_ = nullptr;
  if (preview_ != nullptr) {
    // The page picture covers the whole sheet: its origin is the sheet's corner, outside
    // the printable area by the unprintable offsets.
    const gui::Size sheet = SheetExtent(caps_);
    page_recording_ =
        std::make_unique<gui::MetafileRecorder>(gui::Size{caps_.dpi_x, caps_.dpi_y}, sheet);
    page_recording_->SetWindow({-caps_.left_offset, -caps_.top_offset}, sheet);
    page_recording_->SetTextExtentTracked(false);  // the page file's box is the sheet's
    page_target_ = page_recording_.get();
    return;
  }
  if (StartJob()) {
    page_target_ = device_->StartPage();
    if (page_target_ == nullptr) cancelled_ = true;
  }
}

void ReportEngine::PlayOn(gui::DrawContext& target, const gui::ParsedMetafile& picture,
                          const gui::PlayOptions& options) {
  const gui::MetafileStatus status = gui::PlayMetafile(picture, target, options);
  // Only an oversized record is fatal; after another play error the rest of the page goes on.
  if (status.error == gui::MetafileError::kRecordTooLarge) values::RaiseFatal(kErrRecordTooLarge);
}

void ReportEngine::Play(const PicturePtr& picture, gui::Point at) {
  if (page_target_ == nullptr || !picture) return;
  gui::PlayOptions options;
  // Page positions count from the sheet's corner; the target's from the printable area.
  options.offset = {at.x - caps_.left_offset, at.y - caps_.top_offset};
  gui::DrawContext& target = *page_target_;
  // Markers are filled in while playing, not while recording, because page values are known only
  // then. The header is played before the page's contributions are applied and the footer after
  // them. The id is an index into the totals.
  options.on_marker = [&](uint16_t id, const gui::Rect& area) {
    if (id >= layout_->totals.size()) return;
    const Total& t = layout_->totals[id];
    const ControlLayout& c =
        layout_->bands[static_cast<size_t>(t.band)].controls[static_cast<size_t>(t.control)];
    DrawString(target, c, area, ControlText(*layout_, c));
  };
  PlayOn(target, picture->parsed, options);
}

PicturePtr ReportEngine::FormPicture() {
  // A separate flag is needed because a null picture is a valid result: a report without a form
  // band is not asked again for each page.
  if (!form_recorded_) {
    form_picture_ = Record(layout_->form);
    form_recorded_ = true;
  }
  return form_picture_;
}

void ReportEngine::Apply(const std::vector<Contribution>& pending) {
  for (const Contribution& c : pending)
    if (c.total >= 0 && static_cast<size_t>(c.total) < layout_->totals.size())
      layout_->totals[static_cast<size_t>(c.total)].Add(c.value);
}

void ReportEngine::FinishPage(int) {
  // The recorder, not preview_, tells which kind of page was begun.
  if (page_recording_) {
    const std::vector<uint8_t> bits = page_recording_->Finish();
    page_recording_.reset();
    page_target_ = nullptr;
    const std::string name = WritePageFile(caps_, bits);
    // The error is already posted; this page is left out of the list and later pages go on.
    if (name.empty()) return;
    // Kept apart from the application's queue, so Release deletes the file even after its entry is
    // gone.
    page_files_.push_back(name);
    AppendToPreviewList(preview_, name);
    return;
  }
  if (page_target_ != nullptr) device_->EndPage();
  page_target_ = nullptr;
}

void ReportEngine::PrintPageFile(const std::string& name) {
  platform::File file;
  if (!file.Open(name, platform::kAccessRead | platform::kShareDenyNone)) return;
  const int64_t length = file.Length();
  if (length <= 0 || length > kMaxPageFileBytes) return;
  std::vector<uint8_t> bytes(static_cast<size_t>(length));
  if (file.ReadAt(0, bytes.data(), bytes.size()) != length) return;
  file.Close();
  gui::PlaceableHeader header;
  gui::ParsedMetafile picture;
  if (!gui::ParsePlaceableFile(bytes, header, picture).Ok()) return;  // skipped
  // The job starts only after the file has been read and parsed, so a list of unusable files
  // starts none.
  if (!StartJob()) return;
  gui::DrawContext* page = device_->StartPage();
  if (page == nullptr) {
    cancelled_ = true;
    return;
  }
  // The picture shows the whole sheet; the printer draws from its printable corner.
  const gui::Size sheet = SheetExtent(caps_);
  gui::PlayOptions options;
  // The frame, in the file's units, is stretched over the sheet in device pixels. With a printable
  // width of 4760 and a left offset of 100, the destination runs from -100 for 4960 pixels.
  options.dest = gui::Rect{-caps_.left_offset, -caps_.top_offset, sheet.width, sheet.height};
  options.frame =
      gui::Rect{header.left, header.top, header.right - header.left, header.bottom - header.top};
  PlayOn(*page, picture, options);
  device_->EndPage();
}

// Bands still waiting are not laid out here. Call EndPage first to have them among the listed
// pages; otherwise they go to the device when they are laid out later.
void ReportEngine::FlushPreview() {
  access::QueueDecl* queue = preview_;
  preview_ = nullptr;  // preview off from now on
  if (!open_ || queue == nullptr) return;
  while (access::QueueCount(queue) > 0) {
    const std::optional<std::string> name = FirstPreviewEntry(queue);  // entry 1, current
    if (!name) break;
    // After a cancellation the files are no longer printed, but the entries are still removed so
    // that the queue is emptied.
    if (!cancelled_) PrintPageFile(*name);
    access::QueueGet(queue, 1);
    access::QueueDelete(queue);
  }
}

void ReportEngine::Close() {
  if (!open_) return;
  // Must come before Release, which drops the paginator, the preview list and the device that the
  // last pages need.
  if (!cancelled_) paginator_->LayOutAll();
  Release();
}

void ReportEngine::Release() {
  // Makes a second call harmless, as when the destructor runs after Close.
  if (!open_) return;
  // Newest first, printed or not: the files live only as long as their report.
  for (auto it = page_files_.rbegin(); it != page_files_.rend(); ++it) platform::DeleteFile(*it);
  page_files_.clear();
  preview_ = nullptr;
  if (job_started_) device_->EndJob();
  job_started_ = false;
  page_recording_.reset();
  page_target_ = nullptr;
  form_picture_.reset();
  unchanging_.clear();
  // Goes before the layout, because waiting images point to bands inside it.
  paginator_.reset();
  layout_.reset();
  if (!device_given_) device_.reset();
  open_ = false;
}

std::string ReportEngine::GetProperty(int property, int32_t) const {
  if (property == kPropNoPreview) return Previewing() ? "0" : "1";
  return {};
}

void ReportEngine::SetProperty(int property, std::string_view value, int32_t field) {
  if (property == kPropNoPreview) {
    // Any character other than "0" and blank counts as non-zero: "1" flushes, while "", "0" and "
    // 00 " do not.
    if (!value.empty() && value.find_first_not_of("0 ") != std::string_view::npos) FlushPreview();
    return;
  }
  if (property < kPropTotalFirst || property > kPropTotalLast || !layout_) return;
  unchanging_.clear();  // a string may now show a value, or no longer
  // Maps 0x7C40 to kind 1 and so on up to 0x7C45, kind 6.
  const auto kind = static_cast<Computed>(property - (kPropTotalFirst - 1));
  for (size_t b = 0; b < layout_->bands.size(); ++b) {
    auto& controls = layout_->bands[b].controls;
    for (size_t i = 0; i < controls.size(); ++i) {
      ControlLayout& c = controls[i];
      if (c.record->type != window::format::kVariableString || c.record->field != field) continue;
      // A string without a total gets one at the end of the list. Indexes held by pending
      // contributions and by markers in recorded pictures thus keep their meaning.
      if (c.total < 0) {
        Total t;
        t.band = static_cast<int>(b);
        t.control = static_cast<int>(i);
        t.field = field;
        t.fed_by = c.record->chain;
        c.total = static_cast<int>(layout_->totals.size());
        layout_->totals.push_back(std::move(t));
      }
      layout_->totals[static_cast<size_t>(c.total)].kind = kind;
      return;
    }
  }
}

namespace {

// Pages measured against the screen: recording and previewing work, printing does not.
class ScreenDevice final : public OutputDevice {
 public:
  ScreenDevice() {
    const gui::Size dpi = gui::GuiRunning() ? gui::ScreenPixelsPerInch() : gui::Size{96, 96};
    caps_.dpi_x = dpi.width > 0 ? dpi.width : 96;
    caps_.dpi_y = dpi.height > 0 ? dpi.height : 96;
    // A4, 210 x 297 mm.
    caps_.printable_width = caps_.dpi_x * 210 * 10 / 254;
    // Tenths of a millimetre, 254 to the inch, multiplied before dividing to keep precision: at 96
    // pixels per inch the sheet is 96 * 2970 / 254 = 1122 pixels high and 793 wide.
    caps_.printable_height = caps_.dpi_y * 297 * 10 / 254;
  }
  DeviceCaps Caps() const override { return caps_; }
  // Refusing the job makes the engine mark the report cancelled at the first page that is not a
  // preview.
  bool StartJob(std::string_view) override { return false; }
  gui::DrawContext* StartPage() override { return nullptr; }
  void EndPage() override {}
  void EndJob() override {}

 private:
  DeviceCaps caps_;
};

std::unique_ptr<OutputDevice> MakeScreenDevice() { return std::make_unique<ScreenDevice>(); }

}  // namespace

}  // namespace cantaro::report
