/*
 * Keeps one stack of strings, shared by all callers, on which text operations take their operands
 * from the top and leave their result there. Strings enter as references, owned blocks or copies,
 * are changed in place by narrowing or by a rebuilt text, and leave through the Pop functions,
 * which store or return them. Operations check the depth with Have or Room before touching
 * entries, because At and PopEntry do not check. A view of an entry holds only until that entry is
 * changed or popped.
 */
#include "values/string_stack.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>

#include "values/fatal.h"
#include "values/locale.h"
#include "values/messages.h"
#include "values/picture.h"

namespace cantaro::values {
namespace {

// A reference's characters belong to the caller and must outlive the entry, unless
// MakeSelfContained copies them first.
enum class Kind : uint8_t { kReference = 0, kOwned = 1, kInline = 2 };

// One entry. A reference and an owned block keep their address (an owned block's address
// may point inside the block after a substring); an inline copy's characters start at
// inline_ itself, so entries can be moved freely.
struct Entry {
  Kind kind = Kind::kReference;
  const char* address = nullptr;
  size_t length = 0;
  std::unique_ptr<char[]> block;
  char inline_[kStringInlineSize] = {};

  const char* Data() const { return kind == Kind::kInline ? inline_ : address; }
  std::string_view View() const { return {Data(), length}; }
};

struct Stack {
  std::array<Entry, kStringStackDepth> entries;
  size_t count = 0;
};

Stack& TheStack() {
  static Stack stack;
  return stack;
}

void Fault() { RaiseFatal(kMsgInternalError01, kStringStackError); }

// True when there is room for one more entry; raises the fatal error when not.
bool Room() {
  if (TheStack().count < kStringStackDepth) return true;
  Fault();
  return false;
}

// True when at least `needed` entries are there; raises the fatal error when not.
bool Have(size_t needed) {
  if (TheStack().count >= needed) return true;
  Fault();
  return false;
}

// Depth 0 is the top: with three entries, At(0) is entries[2] and At(2) is entries[0]. The depth
// must be below the count, or the index wraps.
Entry& At(size_t depth) {
  Stack& stack = TheStack();
  return stack.entries[stack.count - 1 - depth];
}

void Fill(Entry& entry, std::string_view text) {
  // `text` may point into `entry` itself: copy before releasing anything.
  if (text.size() <= kStringInlineSize) {
    // The text may lie in the block released next or overlap inline_, so it goes through a local
    // buffer.
    char copy[kStringInlineSize];
    std::memcpy(copy, text.data(), text.size());
    entry.block.reset();
    entry.kind = Kind::kInline;
    entry.address = nullptr;
    std::memcpy(entry.inline_, copy, text.size());
  } else {
    // The old block lives until the move below replaces it, so a text inside it can still be read
    // here.
    auto block = std::make_unique<char[]>(text.size());
    std::memcpy(block.get(), text.data(), text.size());
    entry.kind = Kind::kOwned;
    entry.address = block.get();
    entry.block = std::move(block);
  }
  entry.length = text.size();
}

// When there is no room, the block passed in is freed on return, since ownership has already come
// here.
void PushEntry(Kind kind, const char* address, size_t length, std::unique_ptr<char[]> block) {
  if (!Room()) return;
  Stack& stack = TheStack();
  Entry& entry = stack.entries[stack.count++];
  entry.kind = kind;
  entry.address = address;
  entry.length = length;
  entry.block = std::move(block);
}

// Frees the block at once instead of when the slot is next used. Callers copy out what they need
// from the top before this.
void PopEntry() {
  Entry& entry = At(0);
  entry.block.reset();
  entry.address = nullptr;
  entry.length = 0;
  --TheStack().count;
}

// Replaces the top by `text` (which may point into the top).
void ReplaceTop(std::string_view text) {
  if (Have(1)) Fill(At(0), text);
}

// Narrows the top to its characters [offset, offset + length).
void NarrowTop(size_t offset, size_t length) {
  // Needs offset + length within the current length. An owned block is neither cut nor copied:
  // only address moves, while block keeps the start that must be freed. Inline characters have to
  // shift down, because Data() reads them from the start of inline_.
  Entry& entry = At(0);
  if (entry.kind == Kind::kInline) {
    std::memmove(entry.inline_, entry.inline_ + offset, length);
  } else {
    entry.address += offset;
  }
  entry.length = length;
}

int Sign(int value) { return (value > 0) - (value < 0); }

// The cast keeps characters above 127 from becoming negative indexes where char is signed.
int Weight(char c) { return Locale().collating[static_cast<unsigned char>(c)]; }

}  // namespace

void PushReference(const char* address, size_t length) {
  PushEntry(Kind::kReference, address, length, nullptr);
}

void PushReference(std::string_view text) { PushReference(text.data(), text.size()); }

void PushOwned(std::unique_ptr<char[]> block, size_t length) {
  // Read before the call, because the move among the arguments may empty block first.
  const char* address = block.get();
  PushEntry(Kind::kOwned, address, length, std::move(block));
}

void PushCopy(std::string_view text) {
  if (!Room()) return;
  Stack& stack = TheStack();
  Fill(stack.entries[stack.count++], text);
}

void PushNumber(int32_t number) {
  // The longest number, -2147483648, takes 11 characters, so the conversion cannot run out of
  // room.
  char text[16];
  auto result = std::to_chars(text, text + sizeof text, number);
  PushCopy(std::string_view(text, static_cast<size_t>(result.ptr - text)));
}

// A null address pushes an empty string. Without a terminator in the first size bytes, exactly
// size characters are taken.
void PushCString(const char* address, size_t size) {
  size_t length = address == nullptr ? 0 : strnlen(address, size);
  PushCopy(std::string_view(address, length));
}

void MakeSelfContained() {
  if (!Have(1)) return;
  Entry& entry = At(0);
  if (entry.kind == Kind::kReference) Fill(entry, entry.View());
}

size_t StringStackDepth() { return TheStack().count; }

// A depth beyond the stack gives an empty view and, unlike the popping functions, raises no error.
std::string_view PeekString(size_t depth) {
  if (depth >= TheStack().count) return {};
  return At(depth).View();
}

// Cuts or blank-pads to exactly size: "AB" in 4 bytes is "AB" and two blanks. The move must allow
// overlap, since a referenced text may lie in the destination itself.
void StoreFixed(std::string_view text, char* address, size_t size) {
  size_t n = std::min(text.size(), size);
  std::memmove(address, text.data(), n);
  std::memset(address + n, ' ', size - n);
}

void StoreCString(std::string_view text, char* address, size_t size) {
  if (size == 0) return;
  size_t n = std::min(text.size(), size - 1);
  std::memmove(address, text.data(), n);
  address[n] = '\0';
}

void StoreCounted(std::string_view text, uint8_t* address, size_t size) {
  if (size == 0) return;
  // One byte goes to the count, which can express at most 255: a text of 300 characters in a
  // 400-byte field keeps 255.
  size_t n = std::min({text.size(), size - 1, size_t{255}});
  std::memmove(address + 1, text.data(), n);
  address[0] = static_cast<uint8_t>(n);
}

void ClearFixed(char* address, size_t size) { std::memset(address, ' ', size); }
void ClearCString(char* address, size_t size) {
  if (size > 0) address[0] = '\0';
}
void ClearCounted(uint8_t* address, size_t size) {
  if (size > 0) address[0] = 0;
}

void PopFixed(char* address, size_t size) {
  // After a stack error the destination still gets a defined value, here all blanks.
  if (!Have(1)) return StoreFixed({}, address, size);
  StoreFixed(At(0).View(), address, size);
  PopEntry();
}

void PopCString(char* address, size_t size) {
  if (!Have(1)) return StoreCString({}, address, size);
  StoreCString(At(0).View(), address, size);
  PopEntry();
}

void PopCounted(uint8_t* address, size_t size) {
  if (!Have(1)) return StoreCounted({}, address, size);
  StoreCounted(At(0).View(), address, size);
  PopEntry();
}

std::string PopString() {
  if (!Have(1)) return {};
  std::string text(At(0).View());
  PopEntry();
  return text;
}

void Drop() {
  if (Have(1)) PopEntry();
}

size_t PopLength() {
  if (!Have(1)) return 0;
  size_t length = At(0).length;
  PopEntry();
  return length;
}

// A string is true when it holds a non-blank character, so "0" is true while blanks and the empty
// string are false.
int PopTruth() {
  Clip();
  return PopLength() != 0 ? 1 : 0;
}

void Clip() {
  if (!Have(1)) return;
  std::string_view text = At(0).View();
  size_t end = text.find_last_not_of(' ');
  NarrowTop(0, end == std::string_view::npos ? 0 : end + 1);
}

void SetLength(size_t length) {
  if (!Have(1)) return;
  if (length <= At(0).length) return NarrowTop(0, length);
  // Growing needs new storage, as the bytes after a reference or a narrowed block are not the
  // entry's to fill.
  std::string text(At(0).View());
  text.resize(length, ' ');
  ReplaceTop(text);
}

// The lower entry comes first: "AB" pushed before "CD" gives "ABCD", and ConcatenateReversed gives
// "CDAB". The text is complete before the pop, and then replaces the lower entry.
void Concatenate() {
  if (!Have(2)) return;
  std::string text(At(1).View());
  text += At(0).View();
  PopEntry();
  ReplaceTop(text);
}

void ConcatenateReversed() {
  if (!Have(2)) return;
  std::string text(At(0).View());
  text += At(1).View();
  PopEntry();
  ReplaceTop(text);
}

// Positions count from 1, and a negative start counts from the end: on "ABCDE", start -2 becomes 5
// - 2 + 1 = 4, and a negative length takes the rest, "DE". Starts before the first character move
// to it; starts past the last leave an empty string.
void Substring(int32_t start, int32_t length) {
  if (!Have(1)) return;
  auto size = static_cast<int64_t>(At(0).length);
  int64_t first = start;
  if (first < 0) first = size + first + 1;
  if (first < 1) first = 1;
  if (first > size) return NarrowTop(0, 0);
  int64_t rest = size - first + 1;
  int64_t count = length < 0 ? rest : std::min<int64_t>(length, rest);
  NarrowTop(static_cast<size_t>(first - 1), static_cast<size_t>(count));
}

// The count is the length of the result, not the number of copies: "AB" with 5 gives "ABABA". 0
// means 255, and a negative count or an empty unit leaves an empty string.
void Repeat(int32_t count) {
  if (!Have(1)) return;
  std::string unit(At(0).View());
  if (count == 0) count = 255;
  std::string text;
  if (count > 0 && !unit.empty()) {
    text.reserve(static_cast<size_t>(count));
    while (text.size() < static_cast<size_t>(count)) text += unit;
    text.resize(static_cast<size_t>(count));
  }
  ReplaceTop(text);
}

// The text is on top and the string sought below it; both are popped even when the arguments rule
// out a match. The result is the number of the step, not the character position: "CD" in "ABCD"
// from start 1 gives 2 with step 0 (offset 2, stride 2) but 3 with step 1.
int32_t Search(int32_t step, int32_t start) {
  if (!Have(2)) return 0;
  std::string text(At(0).View());
  std::string needle(At(1).View());
  PopEntry();
  PopEntry();
  if (needle.empty() || start <= 0 || step < 0 || text.size() < needle.size()) return 0;
  // The empty needle was turned away above, so the stride is at least 1 and the loop ends.
  int64_t stride = step == 0 ? static_cast<int64_t>(needle.size()) : step;
  int64_t last = static_cast<int64_t>(text.size() - needle.size());
  for (int64_t offset = start - 1; offset <= last; offset += stride) {
    if (text.compare(static_cast<size_t>(offset), needle.size(), needle) == 0) {
      return static_cast<int32_t>(offset / stride + 1);
    }
  }
  return 0;
}

void Upper() {
  if (Have(1)) ReplaceTop(UpperText(At(0).View()));
}

void Lower() {
  if (Have(1)) ReplaceTop(LowerText(At(0).View()));
}

void Left(std::optional<int32_t> length) {
  if (!Have(1)) return;
  std::string_view text = At(0).View();
  size_t width = length && *length >= 0 ? static_cast<size_t>(*length) : text.size();
  // For an all-blank text the search returns npos, which min turns into the size, leaving nothing
  // to keep.
  size_t first = std::min(text.find_first_not_of(' '), text.size());
  std::string result(text.substr(first));
  result.resize(width, ' ');
  ReplaceTop(result);
}

// A missing or negative length keeps the present width, so "AB" followed by two blanks becomes two
// blanks and "AB".
void Right(std::optional<int32_t> length) {
  if (!Have(1)) return;
  std::string_view text = At(0).View();
  size_t width = length && *length >= 0 ? static_cast<size_t>(*length) : text.size();
  size_t end = text.find_last_not_of(' ');
  std::string_view kept = text.substr(0, end == std::string_view::npos ? 0 : end + 1);
  // A text longer than the width keeps its last characters.
  if (kept.size() > width) kept.remove_prefix(kept.size() - width);
  std::string result(width - kept.size(), ' ');
  result += kept;
  ReplaceTop(result);
}

void Centre(std::optional<int32_t> length) {
  if (!Have(1)) return;
  std::string_view text = At(0).View();
  size_t width = length && *length >= 0 ? static_cast<size_t>(*length) : text.size();
  size_t first = text.find_first_not_of(' ');
  std::string_view core;
  if (first != std::string_view::npos) {
    core = text.substr(first, text.find_last_not_of(' ') - first + 1);
  }
  std::string result;
  if (core.size() <= width) {
    size_t extra = width - core.size();
    // An odd blank goes to the left: "AB" in width 5 gets two blanks before and one after.
    result.assign((extra + 1) / 2, ' ');
    result += core;
    result.append(extra / 2, ' ');
  } else {
    size_t excess = core.size() - width;
    // An odd excess also falls on the left: "ABCDE" in width 2 loses two characters there and one
    // on the right, leaving "CD".
    result.assign(core.substr((excess + 1) / 2, width));
  }
  ReplaceTop(result);
}

// The top is formatted as text, so a number picture parses it first. An invalid picture leaves an
// empty string.
void FormatTop(const Picture& picture) {
  if (Have(1)) ReplaceTop(FormatValue(At(0).View(), picture));
}

// Moves the top beneath the count - 1 entries under it: A, B, C with C on top becomes C, A, B with
// B on top for a count of 3.
void Reorder(size_t count) {
  if (count < 2 || !Have(count)) return;
  Stack& stack = TheStack();
  auto top = stack.entries.begin() + static_cast<std::ptrdiff_t>(stack.count);
  auto lowest = top - static_cast<std::ptrdiff_t>(count);
  std::rotate(lowest, top - 1, top);
}

// Compares by collating weight, so different characters of equal weight count as equal. The
// shorter string is treated as blank-padded: "AB" equals "AB" with trailing blanks, and otherwise
// the first non-blank of the longer one's rest is weighed against a blank.
int CompareStrings(std::string_view a, std::string_view b) {
  size_t common = std::min(a.size(), b.size());
  for (size_t i = 0; i < common; ++i) {
    if (a[i] == b[i]) continue;
    int difference = Weight(a[i]) - Weight(b[i]);
    if (difference != 0) return Sign(difference);
  }
  std::string_view rest = a.size() > common ? a.substr(common) : b.substr(common);
  size_t non_blank = rest.find_first_not_of(' ');
  if (non_blank == std::string_view::npos) return 0;
  int difference = Sign(Weight(rest[non_blank]) - Weight(' '));
  return a.size() > common ? difference : -difference;
}

// The lower entry is the left operand, so the result is positive when it sorts after the top.
int PopCompare() {
  if (!Have(2)) return 0;
  int result = CompareStrings(At(1).View(), At(0).View());
  PopEntry();
  PopEntry();
  return result;
}

// The value is on top with the list below, and the result counts down from it: for A, B, C pushed
// before the value B, it is 2. Of duplicates the one nearest the top wins. The value and the whole
// list are popped, found or not.
int32_t FindInList(size_t count) {
  // Checked first so that count + 1 cannot wrap to 0 and slip past Have.
  if (count >= kStringStackDepth) {
    Fault();
    return 0;
  }
  if (!Have(count + 1)) return 0;
  std::string_view value = At(0).View();
  int32_t found = 0;
  for (size_t i = 1; i <= count && found == 0; ++i) {
    if (CompareStrings(At(i).View(), value) == 0) found = static_cast<int32_t>(i);
  }
  for (size_t i = 0; i <= count; ++i) PopEntry();
  return found;
}

// Pops entry by entry, since setting the count to 0 would leave owned blocks allocated.
void ResetStringStack() {
  while (TheStack().count > 0) PopEntry();
}

}  // namespace cantaro::values
