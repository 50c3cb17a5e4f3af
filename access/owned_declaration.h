// Declarations made at run time (rather than compiled into the program): a copy of a
// static declaration under another file name, or a declaration built from a table
// definition stored in a VDB file, so that tools can work on any table.
//
// An OwnedDeclaration owns every part its FileDecl points at (texts, field list, keys,
// components, memos, record buffer). It must outlive every driver call made with it and
// must not move (the keys point back at its file): it is handed out in a unique_ptr.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "access/declarations.h"
#include "vdb/records/table_definition.h"

namespace cantaro::access {

struct OwnedDeclaration {
  FileDecl file;
  std::string name;
  std::vector<uint8_t> field_list;
  std::vector<uint8_t> record;
  std::vector<std::string> texts;  // key and memo labels (stable storage)
  std::vector<std::vector<int32_t>> components;
  std::vector<KeyDecl> keys;
  std::vector<KeyDecl*> key_list;
  std::vector<MemoDecl> memos;
  std::vector<MemoDecl*> memo_list;

  OwnedDeclaration() = default;
  OwnedDeclaration(const OwnedDeclaration&) = delete;
  OwnedDeclaration& operator=(const OwnedDeclaration&) = delete;

  KeyDecl* Key(size_t i) { return i < keys.size() ? &keys[i] : nullptr; }
  // The key whose label matches `label` without regard to case, or nullptr.
  KeyDecl* KeyNamed(const std::string& label);
};

// A copy of `decl` (its field list, keys and memos) named `name`, with the attribute
// bits in `clear_attributes` removed (0x10 to make a thread file an ordinary one).
std::unique_ptr<OwnedDeclaration> CopyDeclaration(const FileDecl& decl, const std::string& name,
                                                  uint8_t clear_attributes = 0);

// The declaration a stored table definition describes, named `name`, served by the VDB
// driver. Nested groups and arrays are rebuilt. nullptr (with `error` set) when the
// definition cannot be expressed as a field list.
std::unique_ptr<OwnedDeclaration> DeclarationFromDefinition(const vdb::StoredDefinition& definition,
                                                            const std::string& name,
                                                            uint8_t attributes, std::string* error);

}  // namespace cantaro::access
