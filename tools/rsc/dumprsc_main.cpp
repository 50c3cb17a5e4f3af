// dumprsc: prints a compiled window definition as source text.
//
//   dumprsc NAME    a definition compiled into the program, e.g. KRD002_RSC (any case)
//   dumprsc FILE    a compiled definition file, e.g. build/resources/KRD002_RSC
//
// The output is the text form of resources/windows/*.rsc and compiles back to the same
// bytes. A damaged definition gives a message naming the fault and exit status 1.
#include <algorithm>
#include <cctype>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/resource.h"
#include "resources/program_resources.h"
#include "tools/rsc/printer.h"
#include "window/definitions/definition_decoder.h"

namespace {

std::string Upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

bool ReadFile(const std::string& path, std::vector<uint8_t>& bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream s;
  s << in.rdbuf();
  std::string data = s.str();
  bytes.assign(data.begin(), data.end());
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: dumprsc NAME|FILE\n";
    return 2;
  }
  std::string arg = argv[1];
  std::vector<uint8_t> bytes;
  std::string name = arg;
  if (!ReadFile(arg, bytes)) {
    cantaro::resources::RegisterProgramResources();
    bool found = false;
    for (const auto& entry : cantaro::platform::ListResources("DABDUMP")) {
      if (Upper(entry.name) == Upper(arg)) {
        bytes.assign(entry.data, entry.data + entry.size);
        name = entry.name;
        found = true;
        break;
      }
    }
    if (!found) {
      std::cerr << "dumprsc: " << arg << ": no such file or definition\n";
      return 1;
    }
  } else {
    size_t slash = name.find_last_of('/');
    if (slash != std::string::npos) name = name.substr(slash + 1);
  }
  std::string reference;
  cantaro::window::Definition definition;
  cantaro::window::DecodeStatus status =
      cantaro::window::DecodeResource(bytes, reference, definition);
  if (!status.ok()) {
    std::cerr << "dumprsc: " << name << ": " << status.error << "\n";
    return 1;
  }
  std::cout << cantaro::rsc::PrintModule(name, reference, definition);
  return 0;
}
