// Declarations of the record access layer: files, keys and memos (the layout the file
// drivers read, vdb/records/driver_decl.h) and record queues.
//
// All declarations are packed byte records built into the program's data; integers are
// little-endian. They are static and never freed. Their driver slots are filled on first
// use and point at run-time objects owned elsewhere (the driver, the queue registry).
//
// Record queue declaration (packed): buffer pointer, field-list pointer, queue object
// pointer (0 until first use), entry size (32 bits).
#pragma once

#include <cstdint>

#include "vdb/records/driver_decl.h"
#include "vdb/records/driver_field_list.h"

namespace cantaro::access {

using vdb::DeclText;
using vdb::DriverArg;
using vdb::DriverEntry;
using vdb::FileDecl;
using vdb::KeyDecl;
using vdb::MemoDecl;

#pragma pack(push, 1)
struct QueueDecl {
  uint8_t* buffer = nullptr;
  const uint8_t* field_list = nullptr;
  void* queue_object = nullptr;  // set on first use; owned by the queue registry
  uint32_t entry_size = 0;
};
#pragma pack(pop)

// A declaration text for a string literal or a static string.
template <size_t N>
constexpr DeclText Text(const char (&text)[N]) {
  return DeclText{text, N - 1};
}

}  // namespace cantaro::access
