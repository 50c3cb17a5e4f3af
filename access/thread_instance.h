// One instance per thread of files declared with the thread attribute (0x10).
//
// A thread file's declaration is a template: the first time a thread reaches it, the
// thread gets its own copy of the file declaration with its own record buffer, its own
// key and memo declarations and its own (initially empty) driver slot, so that every
// thread has its own record, memos and file position. Instances live until the program
// ends (a driver object built for one must outlive any registry entry that names it).
// An instance is its own instance, so passing one back is harmless.
#pragma once

#include "access/declarations.h"

namespace cantaro::access {

// A small number for the calling thread, assigned on first use (1, 2, 3, ...).
int CurrentThreadNumber();

// The calling thread's instance of a file with the thread attribute (made on first use).
FileDecl* ThreadFileInstance(FileDecl* file);

// The calling thread's instance of `file` (the declaration itself when it has no thread
// attribute). Never null for a non-null argument. Inline: every file call asks.
inline FileDecl* ThreadInstance(FileDecl* file) {
  if (file == nullptr || !(file->attributes & vdb::kFileThread)) return file;
  return ThreadFileInstance(file);
}

// The calling thread's instance of `key` (in the instance of the key's file).
KeyDecl* ThreadKey(KeyDecl* key);

// The calling thread's instance of a memo of `file` by 0-based number.
MemoDecl* ThreadMemo(FileDecl* file, int memo_number);

// True when `file` is a per-thread instance made here.
bool IsThreadInstance(const FileDecl* file);

}  // namespace cantaro::access
