// Private: the object behind report/report.h.
//
// States: closed -> Open -> open (nothing waiting) -> Print ... (pages laid out as bands
// pile up) -> EndPage / Close (everything placed) -> Close (job ended, page files
// deleted) -> closed. A page exists only while the paginator lays it out: it begins as a
// page recording (preview) or a printer page (the job is started at the first one) and
// is finished into a page file or ended on the printer.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "access/declarations.h"
#include "platform/gui/metafile.h"
#include "report/band_image.h"
#include "report/layout.h"
#include "report/output_device.h"
#include "report/paginator.h"

namespace cantaro::report {

class ReportEngine final : private PageSink {
 public:
  ReportEngine(std::string_view reference, std::string_view label, void* const* variables);
  ~ReportEngine() override;

  void UseDevice(std::unique_ptr<OutputDevice> device);
  [[nodiscard]] bool Open();
  bool IsOpen() const { return open_; }
  void SetPreviewList(access::QueueDecl* queue) { preview_ = queue; }
  bool Previewing() const { return preview_ != nullptr; }
  void SetDocumentName(std::string_view name) { document_name_ = std::string(name); }
  void Print(int32_t band);
  void EndPage();
  void FlushPreview();
  void Close();
  int PageNumber() const { return paginator_ ? paginator_->page_number() : 1; }
  bool Cancelled() const { return cancelled_; }
  const std::vector<std::string>& PageFiles() const { return page_files_; }
  std::string GetProperty(int property, int32_t field) const;
  void SetProperty(int property, std::string_view value, int32_t field);

 private:
  // PageSink
  void BeginPage(int page) override;
  void Play(const PicturePtr& picture, platform::gui::Point at) override;
  PicturePtr FormPicture() override;
  void Apply(const std::vector<Contribution>& pending) override;
  void FinishPage(int page) override;

  PicturePtr Record(int band) const;
  // The page header or footer recorded for a PRINT. A band that shows no value records
  // the same picture every time: it is recorded once and shared by every image.
  PicturePtr RecordPageBand(int band);
  double Snapshot(const Total& total) const;
  bool StartJob();
  void PlayOn(platform::gui::DrawContext& target, const platform::gui::ParsedMetafile& picture,
              const platform::gui::PlayOptions& options);
  void PrintPageFile(const std::string& name);
  // Ends the job, deletes the page files, releases the preview list and the layout.
  void Release();

  std::string reference_;
  std::string label_;
  std::optional<std::string> document_name_;
  std::vector<void*> variables_;
  std::unique_ptr<OutputDevice> device_;
  bool device_given_ = false;
  DeviceCaps caps_;
  std::unique_ptr<ReportLayout> layout_;
  std::unique_ptr<Paginator> paginator_;
  access::QueueDecl* preview_ = nullptr;
  bool open_ = false;
  bool cancelled_ = false;
  bool job_started_ = false;
  PicturePtr form_picture_;
  bool form_recorded_ = false;
  std::vector<PicturePtr> unchanging_;  // by band: the pictures RecordPageBand shares
  std::unique_ptr<platform::gui::MetafileRecorder> page_recording_;
  platform::gui::DrawContext* page_target_ = nullptr;
  std::vector<std::string> page_files_;
};

}  // namespace cantaro::report
