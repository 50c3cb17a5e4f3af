// Option texts (SendOption) and the property operations, which this driver ignores.
#include <string>

#include "platform/charset.h"
#include "vdb/driver/driver.h"
#include "vdb/driver/driver_ops.h"
#include "vdb/records/file_ops_storage.h"

namespace cantaro::vdb {
namespace {

std::string& TcfPath() {
  static std::string path = "c:\\vantor.tcf";
  return path;
}

std::string Upper(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(platform::ToUpper(static_cast<unsigned char>(c)));
  return out;
}

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && Upper(text.substr(0, prefix.size())) == prefix;
}

}  // namespace

const std::string& TransactionControlPath() { return TcfPath(); }

Status SendOption(DriverCall& call, bool& discard_after) {
  const std::string& option = call.texts[0];
  VdbTable& table = *call.table;
  call.text_result = "";
  if (Upper(option) == "REGISTER") {
    uintptr_t address = reinterpret_cast<uintptr_t>(&Registration());
    call.text_result = std::to_string(address);
    // The value slot is 32 bits; the text carries the whole address.
    call.value = static_cast<int32_t>(address);
    if (!table.IsOpen()) discard_after = true;
    return Status::Ok();
  }
  if (size_t at = option.find("TCF="); at != std::string::npos) {
    TcfPath() = option.substr(at + 4);
    return Status::Ok();
  }
  if (StartsWithNoCase(option, "FULLBUILD")) {
    call.text_result = table.full_build ? "ON" : "OFF";
    if (option.size() > 9 && option[9] == '=')
      table.full_build = StartsWithNoCase(std::string_view(option).substr(10), "ON");
    return Status::Ok();
  }
  if (size_t at = option.find("PNM="); at != std::string::npos) {
    if (!table.IsOpen()) return Status::Ok();
    Result<std::string> next = TableNameAfter(table, std::string_view(option).substr(at + 4));
    if (!next.ok()) return next.status();
    call.text_result = *next;
    return Status::Ok();
  }
  return Status::Ok();  // "QUICKSCAN=on", "Recover=10", ...: accepted, nothing changes
}

// This driver has no properties: both operations accept anything and change nothing.
Status SetProperty(DriverCall&) { return Status::Ok(); }

Status GetProperty(DriverCall& call) {
  call.text_result = "";
  return Status::Ok();
}

}  // namespace cantaro::vdb
