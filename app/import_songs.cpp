#include "app/import_songs.h"

#include <chrono>
#include <optional>

#include "app/open_browses.h"
#include "app/procedure.h"
#include "app/song_file.h"
#include "app/song_import.h"
#include "app/thread_data.h"
#include "platform/charset.h"
#include "window/definitions/event_codes.h"
#include "window/definitions/property_numbers.h"
#include "window/engine/accept_loop.h"
#include "window/engine/control_ops.h"
#include "window/engine/engine.h"
#include "window/engine/folder_dialog.h"
#include "window/engine/message_box.h"
#include "window/engine/property.h"

namespace cantaro::app {
namespace {

namespace w = window;

constexpr char kCaption[] = "Import Songs from Folder";
constexpr int32_t kMessageLine = 2;
constexpr int32_t kPercentText = 3;
constexpr int32_t kCancel = 4;
constexpr size_t kListedSkips = 8;

std::string Percent(size_t done, size_t total) {
  const size_t percent = total == 0 ? 100 : done * 100 / total;
  return std::to_string(percent) + "% Completed";
}

// A path below the chosen folder as the user knows it (program text).
std::string Shown(const std::string& path, const std::string& folder) {
  std::string shown = path;
  if (shown.size() > folder.size() && shown.compare(0, folder.size(), folder) == 0 &&
      shown[folder.size()] == '/')
    shown = shown.substr(folder.size() + 1);
  return platform::Utf8ToAnsi(shown);
}

std::string SummaryText(const SongImporter& importer, const std::string& folder, bool cancelled,
                        const std::string& error) {
  std::string text;
  if (!error.empty()) text = "The import stopped: " + platform::Utf8ToAnsi(error) + "||";
  else if (cancelled) text = "The import was cancelled; the songs added so far are kept.||";
  text += importer.summary().Line() + ".";
  const auto& skipped = importer.skipped();
  if (!skipped.empty()) text += "||Skipped:";
  for (size_t i = 0; i < skipped.size() && i < kListedSkips; ++i)
    text += "|" + Shown(skipped[i].path, folder) + ": " + platform::Utf8ToAnsi(skipped[i].reason);
  if (skipped.size() > kListedSkips)
    text += "|and " + std::to_string(skipped.size() - kListedSkips) + " more";
  return text;
}

}  // namespace

void ImportSongs(const std::string&) {
  uint8_t progress_value = 0;
  void* variables[] = {&progress_value, nullptr};
  w::Window window(w::WindowObjectKind::kWindow, "KRD16$krd010", "IMPORTSONGS$PROGRESSWINDOW",
                   variables);
  // The folder first: choosing none ends the procedure before the song file is opened.
  const std::optional<std::string> chosen = w::ChooseFolder(kCaption);
  if (!chosen) return;
  std::string folder = *chosen;
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();

  Procedure procedure(Procedure::SongFileUse::kUses);
  if (!w::OpenWindow(window)) return;
  procedure.WindowOpened([&window] { w::CloseWindow(window); });
  w::SetProperty(kPercentText, w::prop::kText, Percent(0, 1));
  w::SetProperty(kMessageLine, w::prop::kText, platform::Utf8ToAnsi(folder));

  SongImporter importer(SongFile(), false);
  FolderScan scan;
  size_t next = 0;
  bool started = false, stopping = false;
  std::string error;
  bool ended_here = false;  // the loop ends because this procedure asked it to
  auto finish = [&] {
    ended_here = true;
    w::Post(w::kEventCloseWindow);
  };
  for (w::AcceptLoop loop; loop.Next();) {
    switch (w::Event()) {
      case w::kEventOpenWindow:
        if (started) break;
        started = true;
        if (!importer.LoadPresent(&error)) {
          finish();
          break;
        }
        scan = ScanFolders({folder});
        for (const SkippedFile& skipped : scan.skipped) importer.NoteSkipped(skipped);
        if (scan.files.empty()) finish();
        break;
      case w::kEventCloseWindow:
      case w::kEventCloseDown:
        stopping = true;  // closed from outside, or after finish: no more files
        break;
      case w::kEventTimer: {
        if (!started || stopping || !error.empty() || next >= scan.files.size()) break;
        const auto until =
            std::chrono::steady_clock::now() + std::chrono::milliseconds(kImportSliceMs);
        while (next < scan.files.size() && std::chrono::steady_clock::now() < until) {
          if (!importer.ImportFile(scan.files[next], &error)) break;
          ++next;
        }
        // The transaction ends with the slice: while this thread waits for its next event
        // another one may start a transaction of its own (the flag is one per process).
        if (error.empty()) importer.Finish(&error);
        const uint8_t value = static_cast<uint8_t>(next * 100 / scan.files.size());
        if (value != progress_value || next == scan.files.size()) {
          progress_value = value;
          w::SetProperty(kPercentText, w::prop::kText, Percent(next, scan.files.size()));
          w::Display();
        }
        if (!error.empty() || next == scan.files.size()) finish();
        break;
      }
      default:
        if (w::Accepted() == kCancel) {
          stopping = true;
          finish();
        }
        break;
    }
  }
  if (error.empty()) importer.Finish(&error);
  // Cancel, or the window closed by its close box, before every file was read.
  const bool cancelled = error.empty() && next < scan.files.size();
  w::CloseWindow(window);
  procedure.set_response(error.empty() && !cancelled ? kResponseCompleted : kResponseCancelled);
  if (importer.summary().added > 0) RefreshOpenBrowses();
  // A window closed from outside (its close box, or the program ending) gets no message:
  // at the program's end a box would hold the shutdown up.
  if (!ended_here) return;
  w::Message(SummaryText(importer, folder, cancelled, error), kCaption,
             error.empty() ? w::InformationIconName() : w::ExclamationIconName());
}

}  // namespace cantaro::app
