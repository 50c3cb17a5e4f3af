// A record of the file's B-tree: header bytes (the sort key) followed by data.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace cantaro::vdb {

struct Record {
  std::string bytes;  // header followed by data
  uint16_t header_length = 0;

  Record() = default;
  Record(std::string_view header, std::string_view data)
      : bytes(std::string(header).append(data)),
        header_length(static_cast<uint16_t>(header.size())) {}

  std::string_view Header() const { return std::string_view(bytes).substr(0, header_length); }
  std::string_view Data() const { return std::string_view(bytes).substr(header_length); }
  size_t Length() const { return bytes.size(); }
  friend bool operator==(const Record&, const Record&) = default;
};

// Orders headers as unsigned bytes; a header that is a prefix of another sorts first.
inline int CompareHeaders(std::string_view a, std::string_view b) {
  size_t n = a.size() < b.size() ? a.size() : b.size();
  int c = n == 0 ? 0 : std::memcmp(a.data(), b.data(), n);
  if (c != 0) return c;
  return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
}

}  // namespace cantaro::vdb
