// Preview: page files in the temporary directory named in the preview list, their
// placeable header, flushing them to the printer, and deleting them on CLOSE.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>
#include <string>

#include "access/record_queue.h"
#include "platform/file.h"
#include "platform/gui/metafile.h"
#include "platform/path.h"
#include "report/page_file.h"
#include "report/report.h"
#include "tests/report/support.h"
#include "window/engine/engine_printer.h"

namespace cantaro::report {
namespace {

namespace gui = platform::gui;
using testing::Collector;
using testing::FakeDevice;
using testing::PageText;
using testing::Song;

// Song reports that write their pages to files while list_ collects the file names; log_ shows
// what reached the FakeDevice. The report is given the addresses of song_ and list_, so both must
// outlive it. The tests keep it in a local variable, which is destroyed before the fixture's
// members.
class PreviewTest : public ::testing::Test {
 protected:
  void SetUp() override { testing::RegisterTestReports(); }

  // SetPreviewList comes after Open, and from then on finished pages go to files. Without that
  // call they would be drawn on the FakeDevice.
  std::unique_ptr<Report> OpenPreview(DeviceCaps caps = testing::A4At600()) {
    auto report = Report::Create("KRD16$krd003", "PRINTSNG:SONGSBYARTIST$REPORT", song_.list);
    report->UseDevice(std::make_unique<FakeDevice>(caps, log_));
    EXPECT_TRUE(report->Open());
    report->SetPreviewList(&list_.decl);
    return report;
  }
  // Titles are left blank. Numbering from 1 with 15 bands to a page makes page n begin with artist
  // (n - 1) * 15 + 1, by which the tests recognise a page.
  void PrintSongs(Report& report, int count) {
    for (int i = 1; i <= count; ++i) {
      song_.Set("Artist " + std::to_string(i));
      report.Print();
    }
  }
  // What a page file draws, played as the printer would play it.
  static Collector Played(const std::string& path) {
    const std::vector<uint8_t> bytes = testing::ReadFile(path);
    gui::PlaceableHeader header;
    gui::ParsedMetafile picture;
    Collector collector;
    // EXPECT and not ASSERT, because ASSERT returns without a value and cannot stand in a function
    // that returns a Collector. After a failed parse the test goes on with whatever was collected,
    // perhaps nothing.
    EXPECT_TRUE(gui::ParsePlaceableFile(bytes, header, picture).Ok()) << path;
    EXPECT_TRUE(gui::PlayMetafile(picture, collector, {}).Ok());
    return collector;
  }

  Song song_;
  testing::PreviewList list_;
  std::shared_ptr<FakeDevice::Log> log_ = std::make_shared<FakeDevice::Log>();
};

TEST_F(PreviewTest, ThreePagesGiveThreeListedFilesThatCloseDeletes) {
  auto report = OpenPreview();
  EXPECT_TRUE(report->Previewing());
  EXPECT_EQ(report->GetProperty(kPropNoPreview), "0");
  // 40 bands at 15 a page make 15 + 15 + 10, so three pages.
  PrintSongs(*report, 40);
  report->EndPage();
  // A copy, since Close empties the report's own list and the names are needed afterwards to see
  // that the files are gone.
  const std::vector<std::string> files = report->PageFiles();
  ASSERT_EQ(files.size(), 3u);
  // An entry of list_ holds 80 characters. The file name takes 15 of them and the separator one,
  // so this comparison needs a temporary directory path of at most 64 characters.
  EXPECT_EQ(list_.Names(), files);  // in page order
  const std::regex name(R"(ORV[0-9A-F]{8}\.TMP)");
  for (size_t i = 0; i < files.size(); ++i) {
    EXPECT_EQ(platform::DirectoryPart(files[i]), platform::TempDirectory());
    EXPECT_TRUE(std::regex_match(platform::FileNamePart(files[i]), name)) << files[i];
    ASSERT_TRUE(std::filesystem::exists(files[i]));
    const Collector page = Played(files[i]);
    EXPECT_TRUE(page.Has(PageText(static_cast<int>(i) + 1))) << "page " << i + 1;
    EXPECT_TRUE(page.Has("Artist " + std::to_string(i * 15 + 1)));
  }
  EXPECT_EQ(log_->jobs_started, 0);  // previewing prints nothing
  report->Close();
  for (const std::string& f : files) EXPECT_FALSE(std::filesystem::exists(f)) << f;
  EXPECT_TRUE(report->PageFiles().empty());
}

TEST_F(PreviewTest, PageFileHeaderHasTheKeyBoxAndChecksum) {
  auto report = OpenPreview();
  PrintSongs(*report, 1);
  report->EndPage();
  ASSERT_EQ(report->PageFiles().size(), 1u);
  const std::vector<uint8_t> bytes = testing::ReadFile(report->PageFiles()[0]);
  ASSERT_GT(bytes.size(), gui::kPlaceableHeaderSize);
  auto word = [&](size_t at) { return static_cast<uint16_t>(bytes[at] | bytes[at + 1] << 8); };
  // The 32-bit key is stored low word first: 0xCDD7 at offset 0, 0x9AC6 at 2. The upper word is
  // widened to uint32_t before the shift, which as an int would run into the sign bit.
  EXPECT_EQ(word(0) | uint32_t{word(2)} << 16, 0x9AC6CDD7u);
  EXPECT_EQ(word(4), 0);      // handle
  EXPECT_EQ(word(6), 0);      // left
  EXPECT_EQ(word(8), 0);      // top
  EXPECT_EQ(word(10), 4960);  // printable width + twice the left offset
  // 6816 printable pixels + 2 * 100 of top offset: the box is the whole sheet, not just its
  // printable part.
  EXPECT_EQ(word(12), 7016);
  EXPECT_EQ(word(14), 600);
  uint16_t sum = 0;
  // The checksum is the exclusive or of the ten words before it, at offsets 0 to 18. It is kept at
  // 20, the last word of the 22-byte header.
  for (size_t i = 0; i < 20; i += 2) sum ^= word(i);
  EXPECT_EQ(word(20), sum);
  // The metafile follows: a header of nine words.
  EXPECT_EQ(word(22), 1);
  EXPECT_EQ(word(24), 9);
  report->Close();
}

TEST_F(PreviewTest, UnequalResolutionsGiveSquareUnits) {
  struct Case {
    const char* name;
    DeviceCaps caps;
    uint16_t units, right, bottom;
  };
  // The higher resolution gives the units, and the other axis is stretched to match. For 300x600
  // the width is (2380 + 2 * 50) * 600 / 300 = 4960 and the height 6816 + 2 * 100 = 7016. Equal
  // resolutions scale nothing: 2400 + 2 * 40 = 2480.
  const Case cases[] = {
      // 600 x 300: 600 units per inch, the bottom edge doubled (3508 pixels high sheet).
      {"600x300", {600, 300, 4760, 3408, 100, 50}, 600, 4960, 7016},
      {"300x600", {300, 600, 2380, 6816, 50, 100}, 600, 4960, 7016},
      {"equal", {300, 300, 2400, 3400, 40, 54}, 300, 2480, 3508},
  };
  for (const Case& c : cases) {
    const gui::PlaceableHeader h = PageFileHeader(c.caps);
    EXPECT_EQ(h.units_per_inch, c.units) << c.name;
    EXPECT_EQ(h.right, c.right) << c.name;
    EXPECT_EQ(h.bottom, c.bottom) << c.name;
  }
  // And through a report on such a printer.
  auto report = OpenPreview({600, 300, 4760, 3408, 100, 50});
  PrintSongs(*report, 1);
  report->EndPage();
  ASSERT_EQ(report->PageFiles().size(), 1u);
  const std::vector<uint8_t> bytes = testing::ReadFile(report->PageFiles()[0]);
  gui::PlaceableHeader header;
  gui::ParsedMetafile picture;
  ASSERT_TRUE(gui::ParsePlaceableFile(bytes, header, picture).Ok());
  EXPECT_EQ(header.units_per_inch, 600);
  EXPECT_EQ(header.bottom, 2 * (3408 + 2 * 50));
  report->Close();
}

TEST_F(PreviewTest, FlushPrintsTheListedPagesInOrderAndEmptiesTheList) {
  auto report = OpenPreview();
  PrintSongs(*report, 31);  // three pages: 15, 15, 1
  report->EndPage();
  ASSERT_EQ(list_.Names().size(), 3u);
  // Setting this property to 1 is itself the flush: the listed files are played to the device as
  // one job, the list is emptied and previewing ends.
  report->SetProperty(kPropNoPreview, "1");
  EXPECT_FALSE(report->Previewing());
  EXPECT_EQ(access::QueueCount(&list_.decl), 0);
  EXPECT_EQ(log_->jobs_started, 1);
  ASSERT_EQ(log_->pages.size(), 3u);
  for (int page = 1; page <= 3; ++page) {
    const Collector& printed = *log_->pages[static_cast<size_t>(page - 1)];
    EXPECT_TRUE(printed.Has(PageText(page)));
    EXPECT_TRUE(printed.Has("Artist " + std::to_string((page - 1) * 15 + 1)));
  }
  // Played back at the printer's scale: the page number where the footer put it.
  const Collector::Text number = log_->pages[0]->Find(PageText(1)).front();
  // 9030 thousandths at 600 dpi are 5418 pixels, less the 100-pixel top offset 5318. One pixel
  // either way is allowed, as the position has been through the page file and back.
  EXPECT_NEAR(number.at.y, 9030 * 600 / 1000 - 100, 1);
  report->Close();
  EXPECT_EQ(log_->jobs_ended, 1);
}

TEST_F(PreviewTest, FlushWithAnEmptyListStartsNoJob) {
  auto report = OpenPreview();
  // With nothing listed, previewing is still switched off, but no job is started and so Close has
  // none to end.
  report->FlushPreview();
  EXPECT_EQ(log_->jobs_started, 0);
  EXPECT_EQ(report->GetProperty(kPropNoPreview), "1");
  report->Close();
  EXPECT_EQ(log_->jobs_ended, 0);
}

TEST_F(PreviewTest, FlushSkipsAFileThatDoesNotLoad) {
  auto report = OpenPreview();
  PrintSongs(*report, 1);
  report->EndPage();
  // A damaged page file and a missing one in the list before the real page.
  const std::string damaged = platform::CreateTempFile("ORV", ".TMP");
  ASSERT_FALSE(damaged.empty());
  {
    // The inner block closes the stream, so the bytes are in the file before the flush reads it.
    std::ofstream out(damaged, std::ios::binary);
    // The first four bytes are the placeable key in file order, so the file begins like a page
    // file and fails only after the key. The escape \x9A ends at the blank, which is not a hex
    // digit.
    out << "\xD7\xCD\xC6\x9A this is no picture";
  }
  // EndPage has already listed the real page, so these are entries 2 and 3. The flush must take
  // both off the list without starting a page for either.
  AppendToPreviewList(&list_.decl, damaged);
  AppendToPreviewList(&list_.decl, platform::TempDirectory() + "/ORVFFFFFFFF.TMP.missing");
  ASSERT_EQ(access::QueueCount(&list_.decl), 3);
  report->FlushPreview();
  EXPECT_EQ(access::QueueCount(&list_.decl), 0);
  EXPECT_EQ(log_->pages.size(), 1u);
  report->Close();
  // The test made this file, so the test removes it. remove only returns false if the file is
  // already gone.
  std::filesystem::remove(damaged);
}

TEST_F(PreviewTest, CloseDeletesFilesAlsoWhenFlushed) {
  auto report = OpenPreview();
  PrintSongs(*report, 20);
  report->EndPage();
  const std::vector<std::string> files = report->PageFiles();
  ASSERT_EQ(files.size(), 2u);
  report->FlushPreview();
  // Printing leaves the page files on disk; they last until Close.
  for (const std::string& f : files) EXPECT_TRUE(std::filesystem::exists(f));
  report->Close();
  for (const std::string& f : files) EXPECT_FALSE(std::filesystem::exists(f));
}

TEST_F(PreviewTest, AnIndependentReaderOpensThePageFiles) {
  const char* reader = "/usr/bin/wmf2svg";
  if (!std::filesystem::exists(reader)) GTEST_SKIP() << "wmf2svg (libwmf-bin) is not installed";
  auto report = OpenPreview();
  song_.Set("ABBA", "Waterloo");
  report->Print();
  report->EndPage();
  ASSERT_EQ(report->PageFiles().size(), 1u);
  const std::string svg = report->PageFiles()[0] + ".svg";
  // The single quotes keep blanks in the temporary path from splitting an argument in the shell.
  const std::string command =
      std::string(reader) + " -o '" + svg + "' '" + report->PageFiles()[0] + "'";
  EXPECT_EQ(std::system(command.c_str()), 0);
  const std::vector<uint8_t> out = testing::ReadFile(svg);
  const std::string text(out.begin(), out.end());
  std::filesystem::remove(svg);
  EXPECT_NE(text.find("Songs by Artist"), std::string::npos);
  EXPECT_NE(text.find("Waterloo"), std::string::npos);
  // Four blanks: one after the word, then the number right-aligned in four places.
  EXPECT_NE(text.find("Page    1"), std::string::npos);
  report->Close();
}

TEST_F(PreviewTest, RealPrinterSettingsPrintToAPdfFile) {
  // The process-wide settings, printing to a file: the report measures at the device's
  // resolution and the flush writes a PDF.
  const std::string pdf = (std::filesystem::temp_directory_path() /
                           ("cantaro-report-test-" + std::to_string(getpid()) + ".pdf"))
                              .string();
  {
    // The settings stay changed after this test, so a later test that depends on them has to set
    // its own, as the next one does with the output file.
    window::PrinterSettings settings = window::CurrentPrinterSettings();
    settings.printer.clear();
    settings.output_file = pdf;
    settings.paper = "A4";
    settings.landscape = false;
    window::SetPrinterSettings(settings);
  }
  // No UseDevice here, unlike in OpenPreview, so the report takes its device from the settings
  // above.
  auto report = Report::Create("KRD16$krd003", "PRINTSNG:SONGSBYARTIST$REPORT", song_.list);
  ASSERT_TRUE(report->Open());
  report->SetPreviewList(&list_.decl);
  PrintSongs(*report, 2);
  report->EndPage();
  ASSERT_EQ(report->PageFiles().size(), 1u);
  // The page file is a picture the image reader loads at its natural size.
  const gui::DecodedPicture shown =
      gui::DecodePictureAnyFormat(testing::ReadFile(report->PageFiles()[0]));
  ASSERT_TRUE(shown.Ok()) << shown.error;
  const gui::Size dpi = gui::ScreenPixelsPerInch();
  // The natural size is the whole A4 sheet, 210 x 297 mm, in screen pixels: at 96 dpi about 794 x
  // 1123. The printer's resolution must cancel out; two pixels are left for rounding.
  EXPECT_NEAR(shown.picture.width, 210.0 / 25.4 * dpi.width, 2);
  EXPECT_NEAR(shown.picture.height, 297.0 / 25.4 * dpi.height, 2);
  report->FlushPreview();
  report->Close();
  ASSERT_TRUE(std::filesystem::exists(pdf));
  EXPECT_GT(std::filesystem::file_size(pdf), 1000u);
  std::filesystem::remove(pdf);
}

TEST_F(PreviewTest, PrintingToAFileWithNoFileNamedWritesANewPdfInTheCurrentFolder) {
  // No printer and no file chosen (what a machine without printers starts with): Print
  // must not go nowhere.
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("cantaro-pdf-test-" + std::to_string(getpid()));
  std::filesystem::create_directories(folder);
  const std::filesystem::path before = std::filesystem::current_path();
  // With no file named, the PDF goes to the current folder, so the test moves into an empty folder
  // of its own, where it can count what appears.
  std::filesystem::current_path(folder);
  {
    window::PrinterSettings settings = window::CurrentPrinterSettings();
    settings.printer.clear();
    settings.output_file.clear();
    settings.paper = "A4";
    window::SetPrinterSettings(settings);
  }
  auto report = Report::Create("KRD16$krd003", "PRINTSNG:SONGSBYARTIST$REPORT", song_.list);
  ASSERT_TRUE(report->Open());
  report->SetPreviewList(&list_.decl);
  PrintSongs(*report, 2);
  report->EndPage();
  report->FlushPreview();
  // A job that cannot be started cancels the report without setting an error code, so this has to
  // be asked for explicitly.
  EXPECT_FALSE(report->Cancelled());
  report->Close();
  // The current folder belongs to the whole process. It is put back once Close is done and before
  // the temporary folder is removed.
  std::filesystem::current_path(before);
  std::vector<std::filesystem::path> pdfs;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    if (entry.path().extension() == ".pdf") pdfs.push_back(entry.path());
  ASSERT_EQ(pdfs.size(), 1u);
  // rfind with start position 0 can match only at the beginning, so this tests the prefix and
  // leaves the rest of the name open.
  EXPECT_EQ(pdfs[0].filename().string().rfind("Cantaro Pro report ", 0), 0u) << pdfs[0];
  EXPECT_GT(std::filesystem::file_size(pdfs[0]), 1000u);
  std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace cantaro::report
