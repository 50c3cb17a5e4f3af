#include "platform/gui/printer.h"

#include <mutex>
#include <optional>

#include <QApplication>
#include <QDialogButtonBox>
#include <QPageLayout>
#include <QPageSize>
#include <QPointer>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>
#include <QTimer>

#include "platform/gui/gui.h"
#include "platform/gui/gui_thread.h"
#include "platform/gui/printer_config.h"
#include "platform/gui/qt_convert.h"
#include "platform/gui/registry.h"

namespace cantaro::platform::gui {

using namespace detail;

namespace {

// The process-wide settings, kept as plain values so that any thread may read them; a
// printer device is made from them on the GUI thread whenever one is needed.
struct Settings {
  std::mutex mutex;
  std::optional<PrinterSettings> current;  // empty until first used
};

Settings& State() {
  static Settings settings;
  return settings;
}

PrinterSettings Read(const QPrinter& printer) {
  PrinterSettings s;
  const bool native = printer.outputFormat() == QPrinter::NativeFormat;
  s.available = native && printer.isValid();
  if (native) s.printer = FromQt(printer.printerName());
  s.output_file = FromQt(printer.outputFileName());
  s.landscape = printer.pageLayout().orientation() == QPageLayout::Landscape;
  s.paper = FromQt(printer.pageLayout().pageSize().key());
  s.copies = printer.copyCount();
  s.collate = printer.collateCopies();
  s.pixels_per_inch = {printer.resolution(), printer.resolution()};
  return s;
}

PrinterSettings FromDefault() {
  return OnGui([] {
    QPrinter printer(QPrinter::HighResolution);
    PrinterSettings start;
    const QPrinterInfo found = QPrinterInfo::defaultPrinter();
    if (!found.isNull()) start.printer = FromQt(found.printerName());
    start.paper = found.isNull() ? std::string("A4") : FromQt(found.defaultPageSize().key());
    ConfigurePrinter(start, printer);
    return Read(printer);
  });
}

}  // namespace

PrinterInfo DefaultPrinter() {
  return OnGui([] {
    PrinterInfo info;
    const QPrinterInfo found = QPrinterInfo::defaultPrinter();
    QPrinter printer(QPrinter::HighResolution);
    if (!found.isNull()) {
      printer.setPrinterName(found.printerName());
      info.available = printer.isValid();
      info.name = FromQt(found.printerName());
    }
    if (!info.available) {
      printer.setOutputFormat(QPrinter::PdfFormat);
      printer.setResolution(kFileResolution);
      printer.setPageSize(QPageSize(QPageSize::A4));
    }
    info.pixels_per_inch = {printer.logicalDpiX(), printer.logicalDpiY()};
    const QRect page = printer.pageLayout().paintRectPixels(printer.resolution());
    info.page_pixels = {page.width(), page.height()};
    return info;
  });
}

PrinterSettings CurrentPrinterSettings() {
  Settings& state = State();
  {
    std::lock_guard lock(state.mutex);
    if (state.current) return *state.current;
  }
  // Before the GUI runs there is no printer to ask: printing to a file, not kept, so that
  // the first use with the GUI running still fetches the default printer.
  if (!GuiRunning()) {
    PrinterSettings file;
    file.paper = "A4";
    file.pixels_per_inch = {kFileResolution, kFileResolution};
    return file;
  }
  // Asked outside the lock: the GUI thread may itself be waiting for it.
  PrinterSettings found = FromDefault();
  std::lock_guard lock(state.mutex);
  if (!state.current) state.current = found;
  return *state.current;
}

void SetPrinterSettings(const PrinterSettings& settings) {
  // Read back through a device so that what is kept is what printing will use (before the
  // GUI runs: kept as given, and checked when the dialog or a print job uses it).
  if (!GuiRunning()) {
    std::lock_guard lock(State().mutex);
    State().current = settings;
    return;
  }
  PrinterSettings kept = OnGui([&] {
    QPrinter printer(QPrinter::HighResolution);
    ConfigurePrinter(settings, printer);
    return Read(printer);
  });
  std::lock_guard lock(State().mutex);
  State().current = kept;
}

bool ShowPrinterSetup(WindowHandle owner) {
  const PrinterSettings current = CurrentPrinterSettings();
  std::optional<PrinterSettings> chosen = OnGui([&]() -> std::optional<PrinterSettings> {
    NativeWindow* w = Lookup(owner);
    QWidget* parent = w != nullptr && w->outer ? w->outer->window() : QApplication::activeWindow();
    QPrinter printer(QPrinter::HighResolution);
    ConfigurePrinter(current, printer);
    // On the heap with a guard: the owner may be destroyed while the dialog is up, and it
    // takes the dialog with it. The printer outlives the dialog (declared before it).
    QPointer<QPrintDialog> dialog = new QPrintDialog(&printer, parent);
    // With no printer installed the dialog offers printing to a PDF file only; its title
    // says so, as the printer list alone would look broken.
    dialog->setWindowTitle(QPrinterInfo::availablePrinterNames().isEmpty()
                               ? QStringLiteral("Print Setup - no printer installed")
                               : QStringLiteral("Print Setup"));
    // Setup only: what to print is chosen by the report, not here.
    dialog->setOption(QAbstractPrintDialog::PrintSelection, false);
    dialog->setOption(QAbstractPrintDialog::PrintPageRange, false);
    dialog->setOption(QAbstractPrintDialog::PrintCurrentPage, false);
    dialog->setOption(QAbstractPrintDialog::PrintToFile, true);
    dialog->setOption(QAbstractPrintDialog::PrintCollateCopies, true);
    dialog->setOption(QAbstractPrintDialog::PrintShowPageSize, true);
    dialog->setWindowModality(Qt::ApplicationModal);
    // The toolkit's dialog confirms with "Print", but nothing is printed here: its button
    // says what it does. The dialog may set its buttons' texts again as it shows, so the
    // text is given once more when it is up.
    const auto name_button = [dialog] {
      if (dialog.isNull()) return;
      for (QDialogButtonBox* box : dialog->findChildren<QDialogButtonBox*>())
        if (QPushButton* ok = box->button(QDialogButtonBox::Ok)) ok->setText(QStringLiteral("OK"));
    };
    name_button();
    QTimer::singleShot(0, dialog.data(), name_button);
    const int result = dialog->exec();
    if (dialog.isNull()) return std::nullopt;
    delete dialog.data();
    if (result != QDialog::Accepted) return std::nullopt;
    return Read(printer);
  });
  if (!chosen) return false;
  std::lock_guard lock(State().mutex);
  State().current = *chosen;
  return true;
}

namespace detail {

namespace {

QPageSize PaperNamed(const std::string& name) {
  const QString wanted = ToQt(name);
  for (int id = 0; id <= static_cast<int>(QPageSize::LastPageSize); ++id) {
    QPageSize size(static_cast<QPageSize::PageSizeId>(id));
    if (!size.isValid()) continue;
    if (size.key().compare(wanted, Qt::CaseInsensitive) == 0 ||
        size.name().compare(wanted, Qt::CaseInsensitive) == 0)
      return size;
  }
  return QPageSize(QPageSize::A4);
}

}  // namespace

void ConfigurePrinter(const PrinterSettings& s, QPrinter& printer) {
  // A printer no longer installed is replaced by printing to a file, as with none
  // installed at all.
  const QPrinterInfo found =
      s.printer.empty() ? QPrinterInfo() : QPrinterInfo::printerInfo(ToQt(s.printer));
  if (!found.isNull() && s.output_file.empty()) {
    printer.setOutputFormat(QPrinter::NativeFormat);
    printer.setPrinterName(found.printerName());
  }
  if (found.isNull() || !s.output_file.empty() || !printer.isValid()) {
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setResolution(kFileResolution);
    printer.setOutputFileName(ToQt(s.output_file));
  }
  printer.setPageSize(PaperNamed(s.paper.empty() ? std::string("A4") : s.paper));
  printer.setPageOrientation(s.landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
  printer.setCopyCount(s.copies < 1 ? 1 : s.copies);
  printer.setCollateCopies(s.collate);
}

}  // namespace detail

}  // namespace cantaro::platform::gui
