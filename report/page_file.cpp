/*
 * Turns a recorded page into a file on disk and passes its name through an application queue. The
 * header is computed from the device's sheet, the file is written under a fresh temporary name,
 * and that name is stored in the first field of the queue's buffer and appended. Reading goes the
 * other way: entry 1 is fetched into the same buffer and its first field is read as text, so both
 * directions overwrite what the buffer held.
 */
#include "report/page_file.h"

#include <algorithm>
#include <limits>

#include "access/record_queue.h"
#include "platform/error.h"
#include "platform/file.h"
#include "values/error.h"
#include "values/varref.h"
#include "vdb/records/driver_field_list.h"

namespace cantaro::report {
namespace {

namespace gui = platform::gui;

int16_t Clamp16(long long v) {
  return static_cast<int16_t>(std::clamp<long long>(v, 0, std::numeric_limits<int16_t>::max()));
}

// The first field of a queue entry: its type, size and offset (a fixed string over the
// whole entry when the queue declares no field list).
std::unique_ptr<values::VariableReference> FirstField(access::QueueDecl* queue) {
  if (queue->field_list != nullptr) {
    vdb::FieldList list;
    if (vdb::ParseFieldList(queue->field_list, std::numeric_limits<uint16_t>::max(), &list) ==
            vdb::FieldListError::kNone &&
        !list.entries.empty()) {
      const vdb::FieldListEntry& e = list.entries.front();
      // A field is used only when it lies wholly inside the entry and is no group; otherwise the
      // whole entry is treated as one string.
      if (e.offset + e.TotalSize() <= queue->entry_size && e.type != vdb::field_type::kGroup)
        return values::MakeReference(queue->buffer + e.offset, e.type, e.size);
    }
  }
  return values::MakeReference(queue->buffer, values::value_type::kString, queue->entry_size);
}

}  // namespace

gui::Size SheetExtent(const DeviceCaps& caps) {
  return {caps.printable_width + 2 * caps.left_offset, caps.printable_height + 2 * caps.top_offset};
}

gui::PlaceableHeader PageFileHeader(const DeviceCaps& caps) {
  const gui::Size sheet = SheetExtent(caps);
  const int dx = std::max(1, caps.dpi_x), dy = std::max(1, caps.dpi_y);
  gui::PlaceableHeader h;
  // The finer resolution becomes the unit of both axes. At 600 x 300 pixels per inch a sheet 3300
  // pixels high gets bottom = 3300 * 600 / 300 = 6600, multiplied as long long before the result
  // is clamped.
  if (dx >= dy) {
    h.units_per_inch = static_cast<uint16_t>(std::min(dx, 0xFFFF));
    h.right = Clamp16(sheet.width);
    h.bottom = Clamp16(static_cast<long long>(sheet.height) * dx / dy);
  } else {
    h.units_per_inch = static_cast<uint16_t>(std::min(dy, 0xFFFF));
    h.right = Clamp16(static_cast<long long>(sheet.width) * dy / dx);
    h.bottom = Clamp16(sheet.height);
  }
  return h;
}

std::string WritePageFile(const DeviceCaps& caps, std::span<const uint8_t> bits) {
  const std::vector<uint8_t> bytes = gui::MakePlaceableFile(PageFileHeader(caps), bits);
  const std::string name = platform::CreateTempFile("ORV", ".TMP");
  if (name.empty()) {
    values::PostError(0);
    return {};
  }
  platform::File file;
  if (!file.Open(name, platform::kAccessReadWrite | platform::kShareDenyNone) ||
      !file.WriteAt(0, bytes.data(), bytes.size())) {
    values::PostError(0);
    // Closed before deleting, since the system may refuse to remove a file that is still open.
    file.Close();
    platform::DeleteFile(name);
    return {};
  }
  file.Close();
  return name;
}

void AppendToPreviewList(access::QueueDecl* queue, std::string_view name) {
  if (queue == nullptr || queue->buffer == nullptr) return;
  FirstField(queue)->StoreText(name.substr(0, kMaxPageFileName));
  access::QueueAppend(queue);
}

std::optional<std::string> FirstPreviewEntry(access::QueueDecl* queue) {
  if (queue == nullptr || queue->buffer == nullptr || access::QueueCount(queue) <= 0)
    return std::nullopt;
  access::QueueGet(queue, 1);
  // A failed fetch gives nullopt just as an empty queue does, which ends the loop in FlushPreview.
  if (values::GetErrorCode() != 0) return std::nullopt;
  std::string text = FirstField(queue)->GetText();
  while (!text.empty() && (text.back() == ' ' || text.back() == '\0')) text.pop_back();
  return text;
}

}  // namespace cantaro::report
