/*
 * Records what a report draws and prints, and supplies the data it prints from. A FakeDevice adds
 * a Collector to its shared Log for each page started, and the report's drawing calls land there
 * in page coordinates, to be searched by the tests. Song and PreviewList own the memory that the
 * report and the record queue reach through plain pointers, so they must stay in place while in
 * use. The test definitions are compiled from text and registered before a report is created from
 * them.
 */
#include "tests/report/support.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

#include "access/record_queue.h"
#include "platform/resource.h"
#include "resources/program_resources.h"
#include "tools/rsc/encoder.h"
#include "vdb/records/driver_field_list.h"

namespace cantaro::report::testing {

namespace gui = platform::gui;

// Compares whole strings, and Has relies on it: Has("a") is not satisfied by the header text
// "Head".
std::vector<Collector::Text> Collector::Find(std::string_view text) const {
  std::vector<Text> out;
  for (const Text& t : texts)
    if (t.text == text) out.push_back(t);
  return out;
}

// Ten units a byte and 20 high whatever the font or resolution, so "Page    1" is 90 wide and
// layout does not depend on installed fonts.
gui::Size Collector::MeasureText(std::string_view text) {
  return {static_cast<int>(text.size()) * 10, 20};
}

// The origin is added here, so recorded positions are relative to the page and not to the band
// being drawn. Text and font are copied, as both may change after the call.
void Collector::DrawText(gui::Point at, std::string_view text) {
  texts.push_back({{at.x + origin_.x, at.y + origin_.y}, std::string(text), font_});
}

// Only the top left corner is kept and the flags are ignored, so alignment inside the rectangle
// cannot be tested with a Collector.
void Collector::DrawTextInRect(const gui::Rect& rect, std::string_view text, std::uint32_t) {
  DrawText({rect.x, rect.y}, text);
}

void Collector::DrawLine(gui::Point from, gui::Point to) {
  lines.push_back({{from.x + origin_.x, from.y + origin_.y}, {to.x + origin_.x, to.y + origin_.y}});
}

// FillRect comes through here too, so filled areas are among the rectangles.
void Collector::DrawRectangle(const gui::Rect& rect) {
  rectangles.push_back({rect.x + origin_.x, rect.y + origin_.y, rect.width, rect.height});
}

// A refused job is not counted, so jobs_started tells of accepted jobs only.
bool FakeDevice::StartJob(std::string_view document) {
  if (log_->refuse) return false;
  ++log_->jobs_started;
  log_->documents.emplace_back(document);
  return true;
}

// The log owns the page, which therefore outlives the device. The pointer stays valid when the
// vector grows, because the vector holds pointers and not the Collectors themselves.
gui::DrawContext* FakeDevice::StartPage() {
  log_->pages.push_back(std::make_unique<Collector>(gui::Size{caps_.dpi_x, caps_.dpi_y}));
  return log_->pages.back().get();
}

DeviceCaps A4At600() {
  // A4 at 600 dpi is 4960 x 7016 pixels.
  return DeviceCaps{600, 600, 4760, 6816, 100, 100};
}

namespace {
// Blank-pads without a terminating zero and cuts what does not fit: "ABBA" in a 30-byte field is
// four letters and 26 blanks.
void Fill(char* field, size_t size, std::string_view text) {
  std::memset(field, ' ', size);
  std::memcpy(field, text.data(), std::min(size, text.size()));
}
}  // namespace

Song::Song() {
  Set("");
  Fill(album, sizeof album, "");
  Fill(media, sizeof media, "");
  Fill(file_number, sizeof file_number, "");
  // The order is the binding order; TEST$REPORT shows the first entry, the artist. The addresses
  // point into this object, so a copied Song would still be bound to the original's fields.
  void* vars[] = {artist, title, album, media, file_number, &release_date, nullptr};
  std::memcpy(list, vars, sizeof list);
}

// Writes in place, so the bound addresses stay good. Leaving out the title blanks the old one.
void Song::Set(std::string_view artist_text, std::string_view title_text) {
  Fill(artist, sizeof artist, artist_text);
  Fill(title, sizeof title, title_text);
}

PreviewList::PreviewList() {
  field_list = vdb::FieldListBuilder().Add(vdb::field_type::kString, "NAME", 80).Finish(80);
  decl.buffer = buffer;
  // decl points into field_list, which must not be resized from here on.
  decl.field_list = field_list.data();
  decl.entry_size = sizeof buffer;
}

PreviewList::~PreviewList() { access::QueueFree(&decl); }

std::vector<std::string> PreviewList::Names() {
  std::vector<std::string> out;
  for (int32_t i = 1; i <= access::QueueCount(&decl); ++i) {
    // QueueGet counts from 1 and brings the entry into buffer, overwriting what was there. The
    // name has no reliable terminator, so all 80 bytes are taken and the padding is cut off.
    access::QueueGet(&decl, i);
    std::string name(reinterpret_cast<const char*>(buffer), sizeof buffer);
    while (!name.empty() && (name.back() == ' ' || name.back() == '\0')) name.pop_back();
    out.push_back(name);
  }
  return out;
}

namespace {
// The page counts in the tests rest on these sizes: three 1000-high bands fill the 3000-high area.
// In TEST$TOTALS the sums differ in computed, 0x11 restarting on each page and 1 running on: after
// printing 1 to 5, page 2 shows 4 + 5 = 9 and 15.
constexpr char kModule[] = R"(
resource TEST_RSC "TEST$test"
report {
  label "TEST$REPORT"
  attr 0x200
  area 1000 1000 3000 3000
  font "Arial" 10 - 400
  header {
    at 1000 200
    size 4000 700
    string { rect 0 0 2000 200 text "Head" }
    vstring { field 10 rect 2000 0 1000 200 picture "pPage <<<#p" computed 6 }
  }
  detail {
    field -1
    size 4000 1000
    vstring { field 1 use string 10 rect 0 0 2000 200 picture "s10" }
  }
  detail {
    field -2
    size 4000 5000
    string { rect 0 0 2000 200 text "Tall" }
  }
  detail {
    field -3
    size 4000 1000
    with_next 1
    string { rect 0 0 1000 200 text "Keep" }
  }
  detail {
    field -4
    size 4000 1000
    page_before 7
    string { rect 0 0 1000 200 text "Seven" }
  }
  detail {
    field -5
    attr 0x1
    size 4000 1000
    string { rect 0 0 1000 200 text "Alone" }
  }
  formband {
    at 0 0
    size 1000 200
    string { rect 0 0 1000 200 text "Form" }
  }
  footer {
    at 1000 4200
    size 4000 300
    vstring { field 11 rect 0 0 1000 200 picture "pPage <<<#p" computed 6 }
  }
}
report {
  label "TEST$TOTALS"
  attr 0x200
  area 1000 1000 3000 3000
  font "Arial" 10 - 400
  detail {
    field -1
    size 4000 1000
    vstring { field 1 use long 4 rect 0 0 1000 200 picture "n6" }
  }
  footer {
    at 1000 4200
    size 4000 300
    vstring { field 2 rect 0 0 1000 200 picture "n8" computed 0x11 reads long 4 bands [ -1 ] }
    vstring { field 3 rect 1000 0 1000 200 picture "n8" computed 1 reads long 4 bands [ -1 ] }
  }
}
)";
}  // namespace

void RegisterTestReports() {
  static bool done = false;
  if (done) return;
  // Set before the work is done, so a definition that fails to compile is reported once and not
  // tried again.
  done = true;
  resources::RegisterProgramResources();
  static std::vector<uint8_t> bytes;
  static std::string name;
  static std::vector<platform::ResourceEntry> table;
  std::string error;
  if (!rsc::CompileModule(kModule, name, bytes, error)) {
    ADD_FAILURE() << error;
    return;
  }
  // The entry holds bare pointers into name and bytes. Hence both are static, and the table is
  // filled only after the compiler has written them.
  table = {platform::ResourceEntry{"DABDUMP", name.c_str(), bytes.data(), bytes.size(), "TEST"}};
  platform::RegisterResources(table);
}

// Four places, like the <<<# of the picture. The 16 bytes just hold "Page ", ten digits and the
// terminator.
std::string PageText(int page) {
  char text[16];
  std::snprintf(text, sizeof text, "Page %4d", page);
  return text;
}

// A file that cannot be opened gives an empty vector, not an error.
std::vector<uint8_t> ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)),
                              std::istreambuf_iterator<char>());
}

}  // namespace cantaro::report::testing
