/*
 * Moves filled batches from the reading thread to a writing thread, which turns them into CSV in
 * the output's buffer. One mutex guards both queues and the finishing flag, and one condition
 * variable signals their changes; batch_ itself is touched only by the reading side.
 */
#include "tools/vdbtool/row_writer.h"

#include "tools/vdbtool/csv.h"

namespace cantaro::tools {

RowWriter::RowWriter(Output& out, size_t columns)
    : out_(out), columns_(columns), batch_(std::make_unique<Batch>()) {
  thread_ = std::thread([this] { Run(); });
}

RowWriter::~RowWriter() { Finish(); }

void RowWriter::Hand() {
  std::unique_lock lock(mutex_);
  // Blocks the reader while four batches wait, which bounds the memory when writing is slower than
  // reading.
  changed_.wait(lock, [this] { return waiting_.size() < kMostWaiting; });
  waiting_.push_back(std::move(batch_));
  if (!spare_.empty()) {
    // A used batch keeps the capacity of its text and ends, so refilling it seldom allocates.
    batch_ = std::move(spare_.front());
    spare_.pop_front();
  } else {
    batch_ = std::make_unique<Batch>();
  }
  batch_->text.clear();
  batch_->ends.clear();
  batch_rows_ = 0;
  changed_.notify_all();
}

void RowWriter::Finish() {
  // A second call, such as the destructor's after an explicit Finish, returns here.
  if (!thread_.joinable()) return;
  if (batch_rows_ > 0) Hand();
  {
    std::lock_guard lock(mutex_);
    finishing_ = true;
  }
  changed_.notify_all();
  thread_.join();
}

void RowWriter::Run() {
  for (;;) {
    std::unique_ptr<Batch> batch;
    {
      std::unique_lock lock(mutex_);
      changed_.wait(lock, [this] { return !waiting_.empty() || finishing_; });
      if (waiting_.empty()) return;  // finishing, and everything written
      batch = std::move(waiting_.front());
      waiting_.pop_front();
      changed_.notify_all();
    }
    Write(*batch);
    std::lock_guard lock(mutex_);
    spare_.push_back(std::move(batch));
  }
}

void RowWriter::Write(const Batch& batch) {
  // Ends of 2, 2 and 3 over the text "abc" give the fields "ab", "" and "c".
  uint32_t start = 0;
  for (size_t i = 0; i < batch.ends.size(); ++i) {
    const std::string_view text(batch.text.data() + start, batch.ends[i] - start);
    start = batch.ends[i];
    const size_t column = i % columns_;
    // Each field is written straight into the output's buffer.
    char* at = out_.Room(CsvFieldRoom(text.size()) + 2);
    if (column) *at++ = ',';
    at = PutCsvField(at, text);
    if (column + 1 == columns_) {
      *at++ = '\r';
      *at++ = '\n';
    }
    out_.Advance(at);
  }
}

}  // namespace cantaro::tools
