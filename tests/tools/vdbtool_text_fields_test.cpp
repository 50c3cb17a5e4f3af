// vdbtool with texts that test the edges of CSV and of the text field types: line breaks
// in an exported field, texts exactly as long as a counted (PSTRING) or terminated
// (CSTRING) field, and a number with a leading plus sign through a picture.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "access/call.h"
#include "values/error.h"
#include "vdb/driver/driver.h"
#include "vdb/records/driver_field_list.h"

namespace cantaro::testing {
namespace {

struct ToolRun {
  int exit_code;
  std::string out;
};

// Runs vdbtool with `args` (each quoted for the shell), standard error dropped.
ToolRun Vdbtool(const std::vector<std::string>& args) {
  std::string command = VDBTOOL_PATH;
  for (const std::string& a : args) {
    command += " '";
    for (char c : a) command += c == '\'' ? std::string("'\\''") : std::string(1, c);
    command += "'";
  }
  command += " 2>/dev/null";
  FILE* pipe = popen(command.c_str(), "r");
  ToolRun run{-1, ""};
  if (!pipe) return run;
  std::array<char, 4096> buffer;
  size_t n;
  while ((n = fread(buffer.data(), 1, buffer.size(), pipe)) > 0) run.out.append(buffer.data(), n);
  int status = pclose(pipe);
  run.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

class VdbtoolTextFields : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/cantaro_vdbtool_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::string Write(const std::string& name, const std::string& text) {
    std::ofstream(dir_ + "/" + name, std::ios::binary) << text;
    return dir_ + "/" + name;
  }
  std::string dir_;
};

// A field holding a line break is quoted on export, so that the row reads back whole.
TEST_F(VdbtoolTextFields, ExportQuotesFieldsWithLineBreaks) {
  const std::string csv = Write(
      "in.csv",
      "SNG:ARTIST,SNG:TITLE,SNG:NOTES\r\n\xC3\x84rzte,Westerland,\"first line\r\nsecond line\"\r\n"
      "Bj\xC3\xB6rk,Jóga,\"one\nline feed\"\r\n");
  ASSERT_EQ(Vdbtool({"import", dir_ + "/songs", csv, "--songs"}).exit_code, 0);
  ToolRun out = Vdbtool({"export", dir_ + "/songs", "--key", "SNG:SONGSBYARTIST"});
  ASSERT_EQ(out.exit_code, 0);
  EXPECT_NE(out.out.find(",\"first line\r\nsecond line\"\r\n"), std::string::npos) << out.out;
  EXPECT_NE(out.out.find(",\"one\nline feed\"\r\n"), std::string::npos) << out.out;
  // And it reads back as the same two songs.
  const std::string again = Write("again.csv", out.out);
  ASSERT_EQ(Vdbtool({"import", dir_ + "/copy", again, "--songs"}).exit_code, 0);
  EXPECT_EQ(Vdbtool({"export", dir_ + "/copy", "--key", "SNG:SONGSBYARTIST"}).out, out.out);
}

// A terminated or counted text field of N bytes holds N - 1 characters: a text of N is
// refused with the row, never written over the next field.
TEST_F(VdbtoolTextFields, ATextAsLongAsACountedOrTerminatedFieldIsRefused) {
  std::vector<uint8_t> fields = vdb::FieldListBuilder()
                                    .Add(vdb::field_type::kCString, "T:C", 6)
                                    .Add(vdb::field_type::kPString, "T:P", 6)
                                    .Add(vdb::field_type::kLong, "T:N")
                                    .Finish(16);
  std::vector<uint8_t> record(16, 0);
  std::string name = dir_ + "/t";
  vdb::FileDecl file;
  file.driver = &vdb::VantorEntry;
  file.name = {name.data(), static_cast<uint32_t>(name.size())};
  file.attributes = vdb::kFileCreate;
  file.record_length = 16;
  file.field_list = fields.data();
  file.record = record.data();
  access::CallFile(vdb::kOpCreateTable, &file);
  ASSERT_EQ(values::GetErrorCode(), 0);
  access::CallFile(vdb::kOpCloseFile, &file);

  const std::string fits = Write("fits.csv", "T:C,T:P,T:N\r\nabcde,vwxyz,7\r\n");
  ASSERT_EQ(Vdbtool({"import", name, fits}).exit_code, 0);
  for (const char* row : {"abcdef,v,8", "a,vwxyzA,8"}) {
    const std::string csv = Write("long.csv", std::string("T:C,T:P,T:N\r\n") + row + "\r\n");
    EXPECT_EQ(Vdbtool({"import", name, csv}).exit_code, 1) << row;
  }
  ToolRun out = Vdbtool({"export", name});
  EXPECT_EQ(out.exit_code, 0);
  EXPECT_EQ(out.out, "T:C,T:P,T:N\r\nabcde,vwxyz,7\r\n");
  EXPECT_EQ(Vdbtool({"check", name}).exit_code, 0);
}

// A leading plus sign is no part of the number: +12.5 formats as 12.5 does.
TEST(VdbtoolPictures, ALeadingPlusSignIsIgnored) {
  ToolRun plus = Vdbtool({"format", "@N8.2", "+12.5"});
  EXPECT_EQ(plus.exit_code, 0);
  EXPECT_EQ(plus.out, "   12.50\n");
  EXPECT_EQ(Vdbtool({"format", "@N8.2", "12.5"}).out, plus.out);
}

}  // namespace
}  // namespace cantaro::testing
