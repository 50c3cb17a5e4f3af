// Memo slices and properties (operations 75 to 79).
//
// Memo numbers are 1-based here, as field numbers are for the application. A memo's
// current length is a blob's length, or a memo's text without its trailing blanks (what
// would be stored). The "handle" property (31894) stands for the memo's buffer: 79
// answers its address in decimal, 78 with "0" empties the content and 78 with a handle
// this driver handed out copies that memo's content. Linux has no global memory handles,
// so a number that is not one of this driver's memo buffers is ignored rather than
// dereferenced. An out-of-range memo number changes nothing and answers empty texts.
#include <algorithm>
#include <cstdlib>
#include <string>

#include "vdb/driver/driver_ops.h"
#include "vdb/records/record_image.h"

namespace cantaro::vdb {
namespace {

constexpr int kPropertyLength = 31929;
constexpr int kPropertyHandle = 31894;

VdbMemo* MemoArg(DriverCall& call) {
  int n = call.Number16(0);
  if (n < 1 || n > static_cast<int>(call.table->memos.size())) return nullptr;
  return &call.table->memos[n - 1];
}

uint32_t CurrentLength(const VdbMemo& memo) {
  if (memo.Blob()) return memo.length;
  return static_cast<uint32_t>(LengthWithoutTrailingSpaces(memo.buffer.data(), memo.buffer.size()));
}

void SetLength(VdbMemo& memo, uint32_t length) {
  length = std::min(length, memo.size);
  if (memo.Blob()) {
    if (length < memo.length)
      std::fill(memo.buffer.begin() + length, memo.buffer.begin() + memo.length, '\0');
    memo.length = length;
  } else {
    std::fill(memo.buffer.begin() + length, memo.buffer.end(), ' ');
  }
}

bool ParseNumber(const std::string& text, long long* out) {
  if (text.empty()) return false;
  char* end = nullptr;
  *out = std::strtoll(text.c_str(), &end, 10);
  return end && *end == '\0';
}

}  // namespace

Status SetMemoSlice(DriverCall& call) {
  VdbMemo* memo = MemoArg(call);
  int32_t first = call.Number(1);
  int32_t last = call.Number(2);
  if (memo == nullptr || first < 1 || last < first) return Status::Ok();
  uint32_t begin = static_cast<uint32_t>(first - 1);
  uint32_t end = std::min(static_cast<uint32_t>(last), memo->size);
  if (begin >= end) return Status::Ok();
  const std::string& text = call.texts[0];
  for (uint32_t i = begin; i < end; ++i) {
    size_t from = i - begin;
    memo->buffer[i] = from < text.size() ? text[from] : ' ';
  }
  if (memo->Blob() && memo->length < end) memo->length = end;
  return Status::Ok();
}

Status GetMemoSlice(DriverCall& call) {
  VdbMemo* memo = MemoArg(call);
  int32_t first = call.Number(1);
  int32_t last = call.Number(2);
  std::string slice;
  if (memo && first >= 1 && last >= first) {
    uint32_t length = CurrentLength(*memo);
    uint32_t begin = static_cast<uint32_t>(first - 1);
    uint32_t end = std::min(static_cast<uint32_t>(last), length);
    if (begin < end) slice.assign(memo->buffer.data() + begin, end - begin);
  }
  call.text_result = slice;
  return Status::Ok();
}

Status GetMemoSize(DriverCall& call) {
  VdbMemo* memo = MemoArg(call);
  call.value = memo ? static_cast<int32_t>(CurrentLength(*memo)) : 0;
  return Status::Ok();
}

Status SetMemoProperty(DriverCall& call) {
  VdbMemo* memo = MemoArg(call);
  long long property = 0, value = 0;
  if (memo == nullptr || !ParseNumber(call.texts[1], &property)) return Status::Ok();
  bool numeric = ParseNumber(call.texts[0], &value);
  if (property == kPropertyLength && numeric && value >= 0) {
    SetLength(*memo, static_cast<uint32_t>(std::min<long long>(value, memo->size)));
  } else if (property == kPropertyHandle && numeric) {
    if (value == 0) {
      SetLength(*memo, 0);
    } else if (VdbMemo* source = FindMemoByHandle(static_cast<uintptr_t>(value));
               source && source != memo) {
      uint32_t n = std::min(CurrentLength(*source), memo->size);
      std::copy(source->buffer.begin(), source->buffer.begin() + n, memo->buffer.begin());
      if (memo->Blob()) {
        memo->length = n;
      } else {
        std::fill(memo->buffer.begin() + n, memo->buffer.end(), ' ');
      }
    }
  }
  return Status::Ok();
}

Status GetMemoProperty(DriverCall& call) {
  VdbMemo* memo = MemoArg(call);
  long long property = 0;
  call.text_result = std::string(1, '0');  // (a literal here trips a GCC 12 -Wrestrict false alarm)
  if (memo == nullptr || !ParseNumber(call.texts[0], &property)) return Status::Ok();
  if (property == kPropertyLength) call.text_result = std::to_string(CurrentLength(*memo));
  else if (property == kPropertyHandle)
    call.text_result = std::to_string(reinterpret_cast<uintptr_t>(memo->buffer.data()));
  return Status::Ok();
}

}  // namespace cantaro::vdb
