// Private: the state of an open report behind report/report.h.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "access/declarations.h"
#include "report/output_device.h"

namespace cantaro::report {

class ReportEngine {
 public:
  ReportEngine(std::string_view reference, std::string_view label, void* const* variables);
  ~ReportEngine();

  void UseDevice(std::unique_ptr<OutputDevice> device);
  [[nodiscard]] bool Open();
  bool IsOpen() const { return open_; }
  void SetPreviewList(access::QueueDecl* queue);
  bool Previewing() const { return preview_ != nullptr; }
  void Print(int32_t band);
  void EndPage();
  void FlushPreview();
  void Close();
  int PageNumber() const { return page_number_; }
  bool Cancelled() const { return cancelled_; }
  const std::vector<std::string>& PageFiles() const { return page_files_; }
  std::string GetProperty(int property, int32_t field) const;
  void SetProperty(int property, std::string_view value, int32_t field);

 private:
  std::string reference_;
  std::string label_;
  std::vector<void*> variables_;
  std::unique_ptr<OutputDevice> device_;
  access::QueueDecl* preview_ = nullptr;
  bool open_ = false;
  bool cancelled_ = false;
  int page_number_ = 1;
  std::vector<std::string> page_files_;
};

}  // namespace cantaro::report
