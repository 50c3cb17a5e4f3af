// Skeleton: nothing is laid out or printed yet; Open refuses.
#include "report/report_engine.h"

namespace cantaro::report {

ReportEngine::ReportEngine(std::string_view reference, std::string_view label,
                           void* const* variables)
    : reference_(reference), label_(label) {
  for (void* const* v = variables; v && *v; ++v) variables_.push_back(*v);
}
ReportEngine::~ReportEngine() = default;

void ReportEngine::UseDevice(std::unique_ptr<OutputDevice> device) { device_ = std::move(device); }
bool ReportEngine::Open() { return false; }
void ReportEngine::SetPreviewList(access::QueueDecl* queue) { preview_ = queue; }
void ReportEngine::Print(int32_t) {}
void ReportEngine::EndPage() {}
void ReportEngine::FlushPreview() { preview_ = nullptr; }
void ReportEngine::Close() { open_ = false; }
std::string ReportEngine::GetProperty(int, int32_t) const { return {}; }
void ReportEngine::SetProperty(int, std::string_view, int32_t) {}

std::unique_ptr<OutputDevice> MakePrinterDevice(bool) { return nullptr; }

}  // namespace cantaro::report
