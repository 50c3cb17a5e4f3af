// Private: page files and the preview list.
//
// A page file is a placeable metafile (platform/gui/metafile.h) in the temporary
// directory, named "ORV", eight hexadecimal digits and ".TMP", created exclusively so
// that no existing file (or a link planted under a guessed name) is ever written to.
// Its box shows the whole sheet in square units: with the device's horizontal resolution
// at least its vertical one, units per inch = horizontal resolution, right = printable
// width + 2 x left offset, bottom = (printable height + 2 x top offset) x horizontal /
// vertical; otherwise the other way round.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "access/declarations.h"
#include "platform/gui/metafile.h"
#include "report/output_device.h"

namespace cantaro::report {

inline constexpr size_t kMaxPageFileName = 143;

// The whole sheet in device pixels: the printable area plus twice each offset.
platform::gui::Size SheetExtent(const DeviceCaps& caps);

// The placeable header of a page recorded for `caps` (values beyond 16 bits are clamped).
platform::gui::PlaceableHeader PageFileHeader(const DeviceCaps& caps);

// Writes a page file with `bits` and returns its full name; "" after posting the error
// (the system's error, as 300 plus its number) when it cannot be created or written (a
// half-written file is removed).
std::string WritePageFile(const DeviceCaps& caps, std::span<const uint8_t> bits);

// Assigns `name` to the first field of the queue's buffer (as a string is assigned to a
// field of its type) and appends the buffer as a new entry.
void AppendToPreviewList(access::QueueDecl* queue, std::string_view name);

// The text of the first field of the queue's first entry (trailing blanks removed), or
// nullopt when the queue is empty.
std::optional<std::string> FirstPreviewEntry(access::QueueDecl* queue);

}  // namespace cantaro::report
