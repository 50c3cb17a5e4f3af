/*
 * Gives each thread its own copy of a thread file's declaration. Lookups go by the pair of
 * template and thread number; on a miss MakeInstance builds the copy, which is also entered in a
 * set of known instances. ThreadKey and ThreadMemo find the file's instance first and then pick
 * the part at the same position. One mutex guards both containers.
 */
#include "access/thread_instance.h"

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <utility>
#include <vector>

#include "platform/debug_assert.h"

namespace cantaro::access {
namespace {

// The file member points into the other members, so an Instance must stay where it was built;
// holding it by unique_ptr sees to that.
struct Instance {
  FileDecl file;
  std::vector<uint8_t> record;
  std::vector<KeyDecl> keys;
  std::vector<KeyDecl*> key_list;
  std::vector<MemoDecl> memos;
  std::vector<MemoDecl*> memo_list;
};

struct Instances {
  std::mutex mutex;
  std::map<std::pair<const FileDecl*, int>, std::unique_ptr<Instance>> by_template;
  std::set<const FileDecl*> instances;
};

Instances& TheInstances() {
  static Instances instances;
  return instances;
}

std::unique_ptr<Instance> MakeInstance(const FileDecl& tpl) {
  auto inst = std::make_unique<Instance>();
  inst->file = tpl;
  inst->file.driver_object = nullptr;
  inst->record.assign(tpl.record_length, 0);
  if (tpl.record) std::copy(tpl.record, tpl.record + tpl.record_length, inst->record.begin());
  inst->file.record = inst->record.data();
  inst->keys.reserve(tpl.key_count);
  for (unsigned k = 0; k < tpl.key_count; ++k) {
    // A missing key slot still gets an empty declaration, so that key numbers match the
    // template's.
    KeyDecl copy = tpl.keys && tpl.keys[k] ? *tpl.keys[k] : KeyDecl{};
    copy.driver_key = nullptr;
    copy.file = &inst->file;
    inst->keys.push_back(copy);
  }
  for (KeyDecl& k : inst->keys) inst->key_list.push_back(&k);
  inst->memos.reserve(tpl.memo_count);
  for (unsigned m = 0; m < tpl.memo_count; ++m) {
    MemoDecl copy = tpl.memos && tpl.memos[m] ? *tpl.memos[m] : MemoDecl{};
    copy.buffer = nullptr;
    copy.driver_memo = nullptr;
    inst->memos.push_back(copy);
  }
  for (MemoDecl& m : inst->memos) inst->memo_list.push_back(&m);
  inst->file.keys = tpl.key_count ? inst->key_list.data() : nullptr;
  inst->file.memos = tpl.memo_count ? inst->memo_list.data() : nullptr;
  return inst;
}

}  // namespace

int CurrentThreadNumber() {
  static std::atomic<int> next{1};
  // The initializer runs once per thread and numbers are not reused, so a new thread does not
  // inherit the instance of a finished one.
  thread_local int number = next.fetch_add(1);
  return number;
}

FileDecl* ThreadFileInstance(FileDecl* file) {
  CANTARO_ASSERT(file != nullptr && (file->attributes & vdb::kFileThread));
  Instances& all = TheInstances();
  std::lock_guard lock(all.mutex);
  // An instance keeps the thread attribute of its template, so ThreadInstance sends it here again.
  // Without this test it would be taken for a template and copied.
  if (all.instances.count(file)) return file;
  auto& slot = all.by_template[{file, CurrentThreadNumber()}];
  if (!slot) {
    slot = MakeInstance(*file);
    all.instances.insert(&slot->file);
  }
  return &slot->file;
}

bool IsThreadInstance(const FileDecl* file) {
  Instances& all = TheInstances();
  std::lock_guard lock(all.mutex);
  return all.instances.count(file) != 0;
}

KeyDecl* ThreadKey(KeyDecl* key) {
  if (key == nullptr || key->file == nullptr) return key;
  FileDecl* tpl = key->file;
  FileDecl* inst = ThreadInstance(tpl);
  if (inst == tpl) return key;
  // The position in the template's list selects the instance's key; a key not listed there is
  // returned unchanged.
  for (unsigned k = 0; k < tpl->key_count; ++k)
    if (tpl->keys[k] == key) return inst->keys[k];
  return key;
}

MemoDecl* ThreadMemo(FileDecl* file, int memo_number) {
  FileDecl* inst = ThreadInstance(file);
  if (inst == nullptr || memo_number < 0 || memo_number >= inst->memo_count) return nullptr;
  return inst->memos[memo_number];
}

}  // namespace cantaro::access
