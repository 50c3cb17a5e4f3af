/*
 * Forwards each call of the public Report to the ReportEngine it owns, adding no state or checks
 * of its own. Rules such as what happens before Open or after a refused job are therefore kept by
 * the engine, and a change in behaviour belongs there.
 */
#include "report/report.h"

#include "report/report_engine.h"

namespace cantaro::report {

std::unique_ptr<Report> Report::Create(std::string_view reference, std::string_view label,
                                       void* const* variables) {
  // The constructor is private, so make_unique cannot reach it and new is used here.
  return std::unique_ptr<Report>(
      new Report(std::make_unique<ReportEngine>(reference, label, variables)));
}

Report::Report(std::unique_ptr<ReportEngine> engine) : engine_(std::move(engine)) {}
// Defined here because unique_ptr needs the complete ReportEngine type to delete it; the header
// only declares that class.
Report::~Report() = default;

void Report::UseDevice(std::unique_ptr<OutputDevice> device) {
  engine_->UseDevice(std::move(device));
}
bool Report::Open() { return engine_->Open(); }
bool Report::IsOpen() const { return engine_->IsOpen(); }
void Report::SetPreviewList(access::QueueDecl* queue) { engine_->SetPreviewList(queue); }
void Report::SetDocumentName(std::string_view name) { engine_->SetDocumentName(name); }
bool Report::Previewing() const { return engine_->Previewing(); }
void Report::Print(int32_t band) { engine_->Print(band); }
void Report::EndPage() { engine_->EndPage(); }
void Report::FlushPreview() { engine_->FlushPreview(); }
void Report::Close() { engine_->Close(); }
int Report::PageNumber() const { return engine_->PageNumber(); }
bool Report::Cancelled() const { return engine_->Cancelled(); }
const std::vector<std::string>& Report::PageFiles() const { return engine_->PageFiles(); }
std::string Report::GetProperty(int property, int32_t field) const {
  return engine_->GetProperty(property, field);
}
void Report::SetProperty(int property, std::string_view value, int32_t field) {
  engine_->SetProperty(property, value, field);
}

}  // namespace cantaro::report
