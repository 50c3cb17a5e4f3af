// The declarations a file driver is called with: file, key and memo declarations as
// packed byte records, and the driver entry through which every operation arrives.
//
// Declarations are compiled into the program (the record access layer builds them, the
// song file's lives in app/). They are static and never freed; the slots marked "driver"
// are filled by the driver on first use and point at objects the driver owns.
//
// File declaration (packed, in this order):
//
//   member          width                  meaning
//   driver          pointer                the entry of the driver that serves the file
//   name            pointer + 32-bit len   file name, optionally "path\!table"
//   second          pointer + 32-bit len   copied by the driver, otherwise unused
//   owner           pointer + 32-bit len   password of an enciphered file
//   attributes      8 bits                 kFileThread, kFileCreate, kFileOem, ...
//   key_count       8 bits                 at most 240
//   memo_count      8 bits
//   record_length   32 bits                at most 15104 (the VDB driver refuses more
//                                          than it can ever store, see table.h)
//   field_list      pointer                compact field description (driver_field_list.h)
//   keys            pointer to pointers    key_count key declarations
//   memos           pointer to pointers    memo_count memo declarations
//   record          pointer                the record buffer
//   driver_object   pointer                0 until the driver builds its table object
#pragma once

#include <cstdint>

namespace cantaro::vdb {

struct FileDecl;
struct KeyDecl;
struct MemoDecl;

// One argument slot of a driver call: a number (16-bit arguments in the low half) or a
// key declaration's address.
using DriverArg = intptr_t;

// The driver entry: operation code, the file declaration (for key operations the key's
// file, with the key as first argument), the argument list. Text arguments travel on the
// string stack. Failures are posted to the error state; the result is the operation's
// value (0 when it has none).
using DriverEntry = int32_t (*)(int32_t operation, FileDecl* file, const DriverArg* args,
                                int arg_count);

// File attribute bits.
inline constexpr uint8_t kFileAttr02 = 0x02;  // handed to the driver, unused
inline constexpr uint8_t kFileCreate = 0x04;  // CreateTable allowed
inline constexpr uint8_t kFileAttr08 = 0x08;  // recorded, no effect
inline constexpr uint8_t kFileThread = 0x10;  // one instance per thread
inline constexpr uint8_t kFileOem = 0x20;     // texts stored in the OEM character set

// Key attribute bits.
inline constexpr uint32_t kKeyDuplicates = 0x01;
inline constexpr uint32_t kKeyOptional = 0x02;
inline constexpr uint32_t kKeyNoCase = 0x04;
inline constexpr uint32_t kKeyAttr08 = 0x08;
inline constexpr uint32_t kKeyAttr10 = 0x10;
inline constexpr uint32_t kKeyIndex = 0x4000;

// Memo attribute bits.
inline constexpr uint8_t kMemoAttr01 = 0x01;  // set on the song file's memo, no effect
inline constexpr uint8_t kMemoRaw = 0x02;     // never converted to OEM
inline constexpr uint8_t kMemoBlob = 0x04;    // variable length

#pragma pack(push, 1)

// A text of a declaration: not NUL-terminated; a null pointer is an absent text.
struct DeclText {
  const char* text = nullptr;
  uint32_t length = 0;
};

struct FileDecl {
  DriverEntry driver = nullptr;
  DeclText name;
  DeclText second;
  DeclText owner;
  uint8_t attributes = 0;
  uint8_t key_count = 0;
  uint8_t memo_count = 0;
  uint32_t record_length = 0;
  const uint8_t* field_list = nullptr;
  KeyDecl* const* keys = nullptr;
  MemoDecl* const* memos = nullptr;
  uint8_t* record = nullptr;
  void* driver_object = nullptr;  // driver: its table object (not owned by the declaration)
};

struct KeyDecl {
  DeclText leading;
  DeclText name;
  void* driver_key = nullptr;  // driver: its key object
  uint32_t attributes = 0;
  uint8_t component_count = 0;
  const int32_t* components = nullptr;  // 1-based field numbers, negative = descending
  FileDecl* file = nullptr;
};

struct MemoDecl {
  DeclText leading;
  DeclText name;
  char* buffer = nullptr;       // driver: the memo buffer it allocated
  void* driver_memo = nullptr;  // driver: its memo object
  uint8_t reserved = 0;
  uint8_t attributes = 0;
  uint32_t size = 0;
};

#pragma pack(pop)

}  // namespace cantaro::vdb
