// The rows of an export turned into CSV on a thread of their own while the next records
// are read: the reading thread hands over each row's field texts (ANSI) and goes on; the
// writing thread quotes them, converts them to UTF-8 and writes them to the output.
//
//   RowWriter rows(out, columns.size());   // after the header is written
//   for each record: for each column rows.Field(text); rows.EndRow();
//   rows.Finish();                         // then out.Commit
//
// The output is the writing thread's from the first row until Finish returns. Rows go
// across in batches, a few batches at most waiting, so that memory stays small whatever
// the number of rows.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "tools/vdbtool/output.h"

namespace cantaro::tools {

class RowWriter {
 public:
  RowWriter(Output& out, size_t columns);
  // Finishes when Finish was not called.
  ~RowWriter();
  RowWriter(const RowWriter&) = delete;
  RowWriter& operator=(const RowWriter&) = delete;

  // The next field of the row being added.
  void Field(std::string_view ansi) {
    batch_->text.append(ansi);
    batch_->ends.push_back(static_cast<uint32_t>(batch_->text.size()));
  }
  // The row is complete.
  void EndRow() {
    if (++batch_rows_ >= kBatchRows) Hand();
  }
  // Hands over what is left and waits until every row is written.
  void Finish();

 private:
  static constexpr size_t kBatchRows = 256;
  static constexpr size_t kMostWaiting = 4;
  struct Batch {
    std::string text;            // the fields, one after the other
    std::vector<uint32_t> ends;  // where each ends in `text`
  };
  void Hand();
  void Run();
  void Write(const Batch& batch);

  Output& out_;
  const size_t columns_;
  std::unique_ptr<Batch> batch_;  // being filled by the reading thread
  size_t batch_rows_ = 0;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<std::unique_ptr<Batch>> waiting_, spare_;
  bool finishing_ = false;
  std::thread thread_;
};

}  // namespace cantaro::tools
