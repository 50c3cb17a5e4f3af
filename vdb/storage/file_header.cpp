/*
 * Converts the file header between its 512 stored bytes and a FileHeader, and answers questions
 * about its size-class ranges. Decoding checks length and signature, then the ranges, then that a
 * root in use begins a page of some class; each failure gives kMsgInvalidDataFile. Encoding checks
 * nothing and writes the fields as they stand, except that a root HasRoot denies becomes kNoRoot.
 */
#include "vdb/storage/file_header.h"

#include "values/messages.h"
#include "vdb/storage/page_codec.h"

namespace cantaro::vdb {

int ClassLayout::ClassOf(uint32_t unit) const {
  for (int i = 1; i <= kMaxClass; ++i) {
    if (unit >= start[i] && unit < end[i]) {
      // With class 3 starting at unit 10, unit 16 begins a page and gives 3, while unit 17 lies
      // inside one and gives 0.
      return (unit - start[i]) % static_cast<uint32_t>(i) == 0 ? i : 0;
    }
  }
  return 0;
}

uint64_t ClassLayout::LogicalLength() const {
  for (int i = kMaxClass; i >= 1; --i) {
    // Ranges follow each other in class order, so the first non-empty one met from the top ends
    // last.
    if (end[i] > start[i]) return kHeaderSize + uint64_t{kUnitSize} * end[i];
  }
  return kHeaderSize + uint64_t{kUnitSize} * end[0];
}

bool ClassLayout::Valid() const {
  for (int i = 1; i <= kMaxClass; ++i) {
    // Gaps between classes are allowed, overlaps are not; end >= start also keeps the subtraction
    // below from wrapping.
    if (end[i] < start[i] || start[i] < end[i - 1]) return false;
    if ((end[i] - start[i]) % static_cast<uint32_t>(i) != 0) return false;
  }
  // Unit numbers must stay addressable by 32-bit file offsets.
  return uint64_t{end[kMaxClass]} * kUnitSize + kHeaderSize <= 0xFFFFFFFFu;
}

bool FileHeader::HasRoot() const {
  if (root == kNoRoot) return false;
  // A root number counts only while some class holds pages.
  for (int i = 1; i <= kMaxClass; ++i)
    if (classes.end[i] > classes.start[i]) return true;
  return false;
}

std::string FileHeader::Encode() const {
  // The zero fill supplies the reserved bytes 18 and 19.
  std::string b(kHeaderSize, '\0');
  char* p = b.data();
  Put32(p + kHeaderOwnPosition, 0);
  Put16(p + kHeaderSizeField, static_cast<uint16_t>(kHeaderSize));
  Put32(p + kHeaderFileLength, file_length);
  Put32(p + kHeaderShadowEnd, shadow_end);
  b.replace(kHeaderSignature, 4, kSignature);
  Put32Be(p + kHeaderIdCounter, id_counter);
  Put32(p + kHeaderChangeCounter, change_counter);
  Put32(p + kHeaderRoot, HasRoot() ? root : kNoRoot);
  for (int i = 0; i < kClassCount; ++i) {
    Put32(p + kHeaderClassStart + 4 * i, classes.start[i]);
    Put32(p + kHeaderClassEnd + 4 * i, classes.end[i]);
  }
  return b;
}

Result<FileHeader> DecodeHeader(std::string_view bytes) {
  // Length is tested first: substr throws when its position lies past the end, and the reads below
  // need all 512 bytes.
  if (bytes.size() < kHeaderSize || bytes.substr(kHeaderSignature, 4) != kSignature)
    return Status::Error(values::kMsgInvalidDataFile);
  const char* p = bytes.data();
  FileHeader h;
  h.file_length = Get32(p + kHeaderFileLength);
  h.shadow_end = Get32(p + kHeaderShadowEnd);
  h.id_counter = Get32Be(p + kHeaderIdCounter);
  h.change_counter = Get32(p + kHeaderChangeCounter);
  h.root = Get32(p + kHeaderRoot);
  for (int i = 0; i < kClassCount; ++i) {
    h.classes.start[i] = Get32(p + kHeaderClassStart + 4 * i);
    h.classes.end[i] = Get32(p + kHeaderClassEnd + 4 * i);
  }
  if (!h.classes.Valid()) return Status::Error(values::kMsgInvalidDataFile);
  if (h.HasRoot() && h.classes.ClassOf(h.root) == 0)
    return Status::Error(values::kMsgInvalidDataFile);
  return h;
}

}  // namespace cantaro::vdb
