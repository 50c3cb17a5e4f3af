#include "vdb/records/index_store.h"

#include <map>
#include <memory>
#include <utility>

#include "vdb/records/file_ops_storage.h"

namespace cantaro::vdb {
namespace {

using IndexMap = std::map<std::pair<const VdbTable*, uint8_t>, std::unique_ptr<RuntimeIndex>>;

IndexMap& Indexes() {
  static IndexMap indexes;
  return indexes;
}

}  // namespace

RuntimeIndex* FindRuntimeIndex(const VdbTable& table, const VdbKey& key) {
  auto it = Indexes().find({&table, key.number});
  if (it == Indexes().end()) return nullptr;
  // A tree left from before the table was closed (its index bit went with the close) is
  // not the index of the table as it is now.
  if (!table.IsOpen() || !(table.state & kStateIndexBuilt)) {
    Indexes().erase(it);
    return nullptr;
  }
  return it->second.get();
}

RuntimeIndex& FreshRuntimeIndex(const VdbTable& table, const VdbKey& key) {
  auto& slot = Indexes()[{&table, key.number}];
  slot = std::make_unique<RuntimeIndex>();
  return *slot;
}

void DropRuntimeIndexes(const VdbTable& table) {
  IndexMap& indexes = Indexes();
  auto it = indexes.lower_bound({&table, 0});
  while (it != indexes.end() && it->first.first == &table) it = indexes.erase(it);
}

BTree& KeyTree(VdbTable& table, const VdbKey& key) {
  if (!key.runtime_index) return TreeOf(table);
  if (RuntimeIndex* index = FindRuntimeIndex(table, key)) return index->tree;
  static RuntimeIndex empty;  // never written to: builds make their own
  return empty.tree;
}

Result<uint32_t> KeyEntryCount(VdbTable& table, const VdbKey& key) {
  if (!key.runtime_index) return CounterValueOf(table, key.number);
  RuntimeIndex* index = FindRuntimeIndex(table, key);
  return index ? index->count : 0u;
}

}  // namespace cantaro::vdb
