// The record image of a data record: a copy of the record buffer, with the text fields of
// an OEM file (attribute 0x20) stored in the OEM character set. The conversion walks the
// fields, skips groups and numbers, and converts a fixed text (18) over its whole size, a
// zero-terminated text (19) up to its terminator and a counted text (20) over the
// characters its length byte counts. Fields that do not lie inside the record length are
// left alone.
#pragma once

#include <cstddef>
#include <cstdint>

#include "vdb/records/table.h"

namespace cantaro::vdb {

// In place, `image` holding table.record_length bytes. Nothing happens for a file without
// the OEM attribute.
void ImageToOem(const VdbTable& table, uint8_t* image);
void ImageFromOem(const VdbTable& table, uint8_t* image);

// `size` bytes of text at `text` into / from the OEM set, in place. Both sets keep the
// ASCII characters (below 0x80) as they are, so text made of them only is left untouched
// without going through the tables.
void TextToOem(char* text, size_t size);
// The length of `text` without its trailing spaces (eight bytes compared at a time: a
// memo buffer is mostly blank).
size_t LengthWithoutTrailingSpaces(const char* text, size_t size);
void TextFromOem(char* text, size_t size);

}  // namespace cantaro::vdb
