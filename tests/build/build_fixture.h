// A small table "T" (a 10-character name and a number) with a unique key on the name, a
// key with duplicates on the number and a run-time index, in a fresh temporary folder,
// and the calls of the build and maintenance operations.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "access/call.h"
#include "values/error.h"
#include "values/string_stack.h"
#include "vdb/driver/driver.h"
#include "vdb/records/driver_field_list.h"
#include "vdb/records/table.h"

namespace cantaro::testing {

#pragma pack(push, 1)
// Packed to 14 bytes so that n follows the name at offset 10, where Fill puts the number of a
// default record; natural alignment would move it to offset 12.
struct TRecord {
  char name[10];
  int32_t n;
};
#pragma pack(pop)

// One declaration of the T structure under a file name; it must not move.
struct TableDecl {
  // The driver structures filled in here point at one another and at this object's own buffers, so
  // name, field_list and record must keep their storage afterwards: resizing one would leave a
  // dangling pointer in file.
  explicit TableDecl(const std::string& file_name, uint32_t text_size = 10) : name(file_name) {
    field_list = vdb::FieldListBuilder()
                     .Add(vdb::field_type::kString, "T:NAME", text_size)
                     .Add(vdb::field_type::kLong, "T:N")
                     .Finish(text_size + 4);
    record.assign(text_size + 4, ' ');
    // Components are field numbers counted from 1 in the order of the field list, so kByName
    // selects T:NAME and kByN selects T:N. The third key has none, because its components come as
    // text when the index is built.
    keys[0] = {{}, {"T:BYNAME", 8}, nullptr, 0, 1, kByName, &file};
    keys[1] = {{}, {"T:BYN", 5}, nullptr, vdb::kKeyDuplicates, 1, kByN, &file};
    keys[2] = {{}, {"T:IDX", 5}, nullptr, vdb::kKeyDuplicates | vdb::kKeyIndex, 0, nullptr, &file};
    for (int i = 0; i < 3; ++i) key_list[i] = &keys[i];
    // The memo buffer starts out null and SetNote and Note dereference it, so the tests use them
    // only once the table has been opened.
    memo = {{}, {"T:NOTE", 6}, nullptr, nullptr, 0, 0, 300};
    memo_list[0] = &memo;
    file.memo_count = 1;
    file.memos = memo_list;
    file.driver = &vdb::VantorEntry;
    file.name = {name.data(), static_cast<uint32_t>(name.size())};
    file.attributes = vdb::kFileCreate;
    file.key_count = 3;
    file.record_length = text_size + 4;
    file.field_list = field_list.data();
    file.keys = key_list;
    file.record = record.data();
  }
  // A copy would go on pointing into the original. Deleting the copy operations also leaves no
  // implicit move, which is why Declare keeps each object on the heap.
  TableDecl(const TableDecl&) = delete;
  TableDecl& operator=(const TableDecl&) = delete;

  static constexpr int32_t kByName[1] = {1};
  static constexpr int32_t kByN[1] = {2};
  std::string name;
  std::vector<uint8_t> field_list;
  std::vector<uint8_t> record;
  vdb::KeyDecl keys[3];
  vdb::KeyDecl* key_list[3] = {};
  vdb::MemoDecl memo;
  vdb::MemoDecl* memo_list[1] = {};
  vdb::FileDecl file;
};

class BuildTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/cantaro_build_XXXXXX";
    // mkdtemp replaces the X's in place, so the pattern has to be a writable array.
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    t_ = Declare("t");
  }
  void TearDown() override {
    for (auto& d : decls_) access::CallFile(vdb::kOpCloseFile, &d->file);
    std::filesystem::remove_all(dir_);
    values::ResetStringStack();
  }

  // The pointer stays valid while decls_ grows, since only the unique_ptrs move. Declaring a name
  // twice gives two declarations of one table, each with its own record buffer.
  TableDecl* Declare(const std::string& name, uint32_t text_size = 10) {
    decls_.push_back(std::make_unique<TableDecl>(dir_ + "/" + name, text_size));
    return decls_.back().get();
  }
  int Error() const { return values::GetErrorCode(); }
  int32_t Call(TableDecl* t, int op, std::initializer_list<access::DriverArg> args = {}) {
    return access::CallFile(op, &t->file, args);
  }
  int32_t CallKey(TableDecl* t, int key, int op,
                  std::initializer_list<access::DriverArg> args = {}) {
    return access::CallKey(op, &t->keys[key], args);
  }
  void CreateAndOpen(TableDecl* t, unsigned mode = 0x22) {
    Call(t, vdb::kOpCreateTable);
    ASSERT_EQ(Error(), 0);
    Call(t, vdb::kOpOpenFile, {static_cast<access::DriverArg>(mode)});
    ASSERT_EQ(Error(), 0);
  }
  // The number goes into the last four bytes, whatever the text size. With the default size, "bob"
  // and 2 give bytes 0-2 the name, 3-9 blanks and 10-13 the number. The memo is left alone, so an
  // earlier note goes with the next record added.
  void Fill(TableDecl* t, const std::string& name, int32_t n) {
    std::memset(t->record.data(), ' ', t->record.size() - 4);
    std::memcpy(t->record.data(), name.data(), std::min(name.size(), t->record.size() - 4));
    std::memcpy(t->record.data() + t->record.size() - 4, &n, 4);
  }
  // Adds (or appends) a record; answers its record number.
  uint32_t Add(TableDecl* t, const std::string& name, int32_t n, bool append = false) {
    Fill(t, name, n);
    Call(t, append ? vdb::kOpAppendRecord : vdb::kOpAddRecord);
    EXPECT_EQ(Error(), 0);
    return static_cast<uint32_t>(Call(t, vdb::kOpGetPointer));
  }
  // The memo's content without its trailing blanks.
  std::string Note(TableDecl* t) {
    std::string s(t->memo.buffer, 300);
    // For an all-blank memo find_last_not_of answers npos, and npos + 1 wraps to 0, which gives an
    // empty string.
    return s.substr(0, s.find_last_not_of(' ') + 1);
  }
  void SetNote(TableDecl* t, const std::string& text) {
    std::memset(t->memo.buffer, ' ', 300);
    std::memcpy(t->memo.buffer, text.data(), text.size());
  }
  std::string Name(TableDecl* t) {
    std::string s(reinterpret_cast<const char*>(t->record.data()), 10);
    return s.substr(0, s.find_last_not_of(' ') + 1);
  }
  // The names read through `key` from its start.
  std::string Walk(TableDecl* t, int key) {
    std::string out;
    CallKey(t, key, vdb::kOpSetKeyStart);
    // The comma operator reads first and then tests the error of that read. Any error ends the
    // walk, so an empty result can also mean a failed read; the bound stops a key that never
    // reports its end.
    for (int i = 0; i < 100000 && (Call(t, vdb::kOpReadNext), Error() == 0); ++i)
      out += (out.empty() ? "" : ",") + Name(t);
    return out;
  }
  std::string Option(TableDecl* t, const std::string& text) {
    values::PushCopy(text);
    Call(t, vdb::kOpSendOption);
    return values::PopString();
  }
  vdb::VdbTable* Table(TableDecl* t) {
    // Any driver call that sets driver_object would do; this one leaves a name on the string
    // stack, which has to be dropped.
    if (t->file.driver_object == nullptr) {
      Call(t, vdb::kOpGetFileName);
      values::Drop();
    }
    return static_cast<vdb::VdbTable*>(t->file.driver_object);
  }

  // Sends a build or maintenance operation with its texts (component list or new name,
  // then the filter) to the driver; answers the error posted.
  int Maintain(TableDecl* t, int op, int key = -1, const std::string& text0 = "",
               const std::string& text1 = "") {
    bool texts2 = op == vdb::kOpBuildIndexFiltered;
    bool texts1 =
        op == vdb::kOpBuildIndexFromText || op == vdb::kOpCopyFile || op == vdb::kOpRenameFile;
    // The texts travel on the string stack, so they are pushed before the call, with the filter on
    // top of the component list.
    if (texts1 || texts2) values::PushCopy(text0);
    if (texts2) values::PushCopy(text1);
    if (key >= 0) CallKey(t, key, op);
    else Call(t, op);
    return Error();
  }

  std::string dir_;
  std::vector<std::unique_ptr<TableDecl>> decls_;
  TableDecl* t_ = nullptr;
};

}  // namespace cantaro::testing
