// Run-time indexes: their component texts and their builds.
#include <memory>
#include <string>

#include "platform/charset.h"
#include "values/error.h"
#include "values/messages.h"
#include "vdb/records/build.h"
#include "vdb/records/index_store.h"
#include "vdb/storage/format.h"

namespace cantaro::vdb::build {
namespace {

// The cast to unsigned char keeps bytes from 0x80 up from turning negative where char is signed.
std::string Upper(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(platform::ToUpper(static_cast<unsigned char>(c)));
  return out;
}

// The 0-based field whose name matches `name` after upper-casing both, or -1.
int FieldNamed(const VdbTable& table, std::string_view name) {
  std::string wanted = Upper(name);
  for (size_t i = 0; i < table.fields.size(); ++i) {
    const VdbField& f = table.fields[i];
    // Fields without a name are passed over, and the first match in field order wins.
    if (f.name && Upper(*f.name) == wanted) return static_cast<int>(i);
  }
  return -1;
}

// An empty text counts as blank too, since the search then finds nothing.
bool Blank(std::string_view text) {
  return text.find_first_not_of(" \t") == std::string_view::npos;
}

// Defines and builds the run-time index; `filter` may be null.
Status DefineAndBuild(VdbTable& table, VdbKey& key, std::string_view components,
                      const values::Expression* filter) {
  std::vector<KeyComponent> parsed;
  // Parsing into a local list means that a bad text leaves the key's present components and length
  // as they were.
  if (Status s = ParseIndexComponents(table, components, &parsed); !s.ok()) return s;
  key.components = std::move(parsed);
  key.key_length = 0;
  // The parser admits only fields with one element, so adding up total_size gives the length of
  // one key value.
  for (const KeyComponent& c : key.components) key.key_length += table.fields[c.field].total_size;
  return BuildOneKey(table, key, filter);
}

}  // namespace

Status ParseIndexComponents(const VdbTable& table, std::string_view text,
                            std::vector<KeyComponent>* out) {
  out->clear();
  uint32_t length = 0;
  size_t at = 0;
  for (;;) {
    size_t comma = text.find(',', at);
    std::string_view item =
        text.substr(at, comma == std::string_view::npos ? text.npos : comma - at);
    size_t lead = item.find_first_not_of(' ');
    // Refuses an empty text, an empty item and one of spaces only. After a trailing comma, as in
    // "A,", `at` equals the text's length, which substr accepts, and the empty item ends here.
    if (lead == std::string_view::npos) return Status::Error(values::kMsgInvalidIndexString);
    item.remove_prefix(lead);
    KeyComponent component;
    if (item[0] == '+' || item[0] == '-') {
      component.descending = item[0] == '-';
      item.remove_prefix(1);
    }
    // A lone sign leaves no name to look up, so it is refused without a search.
    int field = item.empty() ? -1 : FieldNamed(table, item);
    if (field < 0 || table.fields[field].element_count != 1)
      return Status::Error(values::kMsgInvalidIndexString);
    component.field = static_cast<uint16_t>(field);
    length += table.fields[field].total_size;
    // An entry is table id, key number, value and record number, and must fit a page.
    if (length + 9 > kMaxRecordInPage) return Status::Error(values::kMsgInvalidIndexString);
    out->push_back(component);
    if (comma == std::string_view::npos) break;
    at = comma + 1;
  }
  return Status::Ok();
}

Status BuildIndexFromText(VdbTable& table, VdbKey& key, std::string_view components) {
  Status status = DefineAndBuild(table, key, components, nullptr);
  table.full_build = false;
  return status;
}

Status BuildIndexFiltered(VdbTable& table, VdbKey& key, std::string_view components,
                          std::string_view filter) {
  std::unique_ptr<values::Expression> compiled;
  Status status = Status::Ok();
  if (!Blank(filter)) {
    // Kept so that an error code left by an earlier operation is not reported as the reason this
    // filter failed to compile.
    int before = values::GetErrorCode();
    compiled = values::CompileExpression(filter);
    if (!compiled) {
      int posted = values::GetErrorCode();
      status =
          Status::Error(posted != 0 && posted != before ? posted : values::kMsgInvalidIndexString);
    }
  }
  // A blank filter leaves `compiled` null, which means no filter. After a failed compile this step
  // is skipped, so the key keeps its components.
  if (status.ok()) status = DefineAndBuild(table, key, components, compiled.get());
  table.full_build = false;
  return status;  // the filter is discarded here
}

}  // namespace cantaro::vdb::build
