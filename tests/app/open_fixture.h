// A copy of the song file's declaration in a fresh temporary folder, a driver entry that
// can be told to fail opens and key rebuilds (and otherwise is the VDB driver), and a
// warning presenter that records the boxes and answers from a list.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "access/call.h"
#include "access/open_files.h"
#include "access/owned_declaration.h"
#include "access/transaction.h"
#include "app/file_warning.h"
#include "app/saved_error.h"
#include "app/song_file.h"
#include "values/error.h"
#include "values/fatal.h"
#include "values/string_stack.h"
#include "vdb/driver/driver.h"

namespace cantaro::app {

// The scripted driver: each open takes the next error of `open_errors` (0: pass on to the
// VDB driver); a key rebuild answers `build_error` and a create `create_error` (-1: pass
// on). Every operation is logged.
struct DriverScript {
  std::vector<int> open_errors;
  int build_error = -1;
  int create_error = -1;  // the same for creating the file
  std::vector<int> operations;
  std::vector<std::string> options;
};
inline DriverScript script;

inline int32_t ScriptedEntry(int32_t op, access::FileDecl* file, const access::DriverArg* args,
                             int count) {
  script.operations.push_back(op);
  if (op == vdb::kOpSendOption && values::StringStackDepth() > 0)
    script.options.emplace_back(values::PeekString());
  if (op == vdb::kOpOpenFile && !script.open_errors.empty()) {
    int error = script.open_errors.front();
    script.open_errors.erase(script.open_errors.begin());
    if (error != 0) {
      values::PostError(error);
      return 0;
    }
  }
  const int answer = op == vdb::kOpBuildKeys     ? script.build_error
                     : op == vdb::kOpCreateTable ? script.create_error
                                                 : -1;
  if (answer >= 0) {
    values::ClearError();
    if (answer != 0) values::PostError(answer);
    return 0;
  }
  return vdb::VantorEntry(op, file, args, count);
}

class SongFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/cantaro_app_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    // A death test's child runs the test afresh in a process of its own and ends in the
    // program's halt, never reaching TearDown: the halt's exit procedures remove its
    // folder. (The parent never halts, and removes its folder in TearDown.)
    values::RegisterExitProcedure([dir = dir_] {
      std::error_code ignored;
      std::filesystem::remove_all(dir, ignored);
    });
    decl_ = access::CopyDeclaration(*SongFile(), dir_ + "/krd", 0x10);
    file_ = &decl_->file;
    script = DriverScript{};
    access::DriverCapabilities all{true, true, true, true, true, true};
    access::SetDriverCapabilities(&ScriptedEntry, all);
    ClearSavedError();
    values::ClearError();
    SetWarningPresenter([this](const Warning& w) {
      shown_.push_back(w);
      std::fprintf(stderr, "[%s] %s\n", w.caption.c_str(), w.text.c_str());
      int answer = answers_.empty() ? w.default_button : answers_.front();
      if (!answers_.empty()) answers_.erase(answers_.begin());
      return answer;
    });
  }
  void TearDown() override {
    if (access::TransactionActive()) access::Rollback();
    access::CloseAllFiles();
    access::CallFile(vdb::kOpCloseFile, file_);
    SetWarningPresenter({});
    ClearSavedError();
    values::ClearError();
    values::ResetStringStack();
    std::filesystem::remove_all(dir_);
  }

  // Uses the scripted driver for the declaration from now on.
  void Script() { file_->driver = &ScriptedEntry; }

  void CreateClosed() {
    access::CallFile(vdb::kOpCreateTable, file_);
    ASSERT_EQ(values::GetErrorCode(), 0);
  }
  SongRecord& Song() { return *reinterpret_cast<SongRecord*>(file_->record); }
  std::vector<std::string> Captions() const {
    std::vector<std::string> out;
    for (const Warning& w : shown_) out.push_back(w.caption);
    return out;
  }

  std::string dir_;
  std::unique_ptr<access::OwnedDeclaration> decl_;
  access::FileDecl* file_ = nullptr;
  std::vector<Warning> shown_;
  std::vector<int> answers_;
};

}  // namespace cantaro::app
