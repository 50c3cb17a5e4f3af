// Print jobs over the toolkit's printer. The printer object is set up on the GUI thread
// (printer discovery talks to the print system there); painting on it happens on the
// calling thread, which the toolkit allows for printers as for images.
#include "platform/gui/print_job.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QFontMetrics>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>
#include <algorithm>
#include <optional>

#include "platform/gui/gui.h"
#include "platform/gui/gui_thread.h"
#include "platform/gui/printer_config.h"
#include "platform/gui/qt_convert.h"

namespace cantaro::platform::gui {

using namespace detail;

namespace {

// Printing to a file with no file named (no printer is installed and none was chosen in
// the setup dialog): the pages go to a new PDF file in the current folder, the
// catalogue's own, rather than nowhere. The name carries the document's name (without
// path separators) and the time; an existing file is never replaced.
QString NewPdfFileName(std::string_view document) {
  QString stem = document.empty() ? QStringLiteral("Cantaro Pro report") : ToQt(document);
  // A slash left in the name would be read as a folder.
  stem.replace(QLatin1Char('/'), QLatin1Char('-'));
  const QString stamp =
      QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh-mm-ss"));
  for (int n = 1; n < 1000; ++n) {
    const QString name = n == 1 ? QStringLiteral("%1 %2.pdf").arg(stem, stamp)
                                : QStringLiteral("%1 %2 (%3).pdf").arg(stem, stamp).arg(n);
    if (!QFileInfo::exists(name)) return QDir::current().absoluteFilePath(name);
  }
  // All 999 names were taken; the empty result makes Start fail.
  return {};
}

// Drawing on the printer's painter, as the drawing contexts of draw.h do on images.
class PrinterContext final : public DrawContext {
 public:
  // The painter must already be active, because the constructor sets a default font on it. Start
  // therefore begins painting before it makes this object.
  PrinterContext(QPainter& painter, QPrinter& printer) : painter_(painter), printer_(printer) {
    SetFont(FontSpec{});
  }
  Size TargetSize() const override {
    // The same rectangle as PrintJob::PrintableArea, in pixels at the printer's resolution, but
    // without its offset on the sheet.
    const QRect r = printer_.pageLayout().paintRectPixels(printer_.resolution());
    return {r.width(), r.height()};
  }
  Size PixelsPerInch() const override { return {printer_.logicalDpiX(), printer_.logicalDpiY()}; }
  void SetFont(const FontSpec& font) override {
    // Tying the font to the printer makes its size and metrics follow the printer's resolution,
    // not the screen's. Measuring and drawing below use the same font and device, so they agree.
    font_ = QFont(ToQt(font), &printer_);
    painter_.setFont(font_);
  }
  // Colours, pen and brush are only stored here and put on the painter by each drawing call. Text
  // and lines share the painter's single pen, so a pen set once would be lost at the next
  // DrawText.
  void SetTextColor(Color color) override { text_ = ToQt(color); }
  void SetTextBackground(std::optional<Color> color) override {
    background_ = color ? std::optional<QColor>(ToQt(*color)) : std::nullopt;
  }
  void SetPen(Color color, int width, PenStyle style) override {
    // Widths of 0 or less become 1.
    pen_ = QPen(ToQt(color), std::max(1, width), ToQt(style));
  }
  void SetBrush(std::optional<Color> color) override {
    brush_ = color ? QBrush(ToQt(*color)) : QBrush(Qt::NoBrush);
  }
  void SetClip(std::optional<Rect> clip) override {
    // The rectangle replaces the previous clip and is taken relative to the origin in force now; a
    // later SetOrigin does not move it.
    if (clip) painter_.setClipRect(ToQt(*clip));
    else painter_.setClipping(false);
  }
  void SetOrigin(Point origin) override {
    // Without the reset, successive origins would add up: (10, 0) and then (20, 0) would end at
    // 30.
    painter_.resetTransform();
    painter_.translate(origin.x, origin.y);
  }
  Size MeasureText(std::string_view text) override {
    const QFontMetrics fm(font_, &printer_);
    return {fm.horizontalAdvance(ToQt(text)), fm.height()};
  }
  FontMetrics Metrics() override { return MetricsOf(font_, &printer_); }
  void DrawText(Point at, std::string_view text) override {
    const QString s = ToQt(text);
    const QFontMetrics fm(font_, &printer_);
    // Fills just the box of the measured text, and before the text so as not to cover it.
    if (background_)
      painter_.fillRect(QRect(at.x, at.y, fm.horizontalAdvance(s), fm.height()), *background_);
    painter_.setPen(text_);
    // `at` is the top left corner of the text, whereas the toolkit expects the baseline, hence the
    // added ascent.
    painter_.drawText(QPoint(at.x, at.y + fm.ascent()), s);
  }
  void DrawTextInRect(const Rect& rect, std::string_view text, std::uint32_t align) override {
    // When several flags are given, right wins over centre and bottom over vertical centre; with
    // none, the text goes to the top left.
    int flags = (align & kAlignRight)     ? Qt::AlignRight
                : (align & kAlignHCenter) ? Qt::AlignHCenter
                                          : Qt::AlignLeft;
    flags |= (align & kAlignBottom)    ? Qt::AlignBottom
             : (align & kAlignVCenter) ? Qt::AlignVCenter
                                       : Qt::AlignTop;
    if (align & kTextSingleLine) flags |= Qt::TextSingleLine;
    if (align & kTextWordWrap) flags |= Qt::TextWordWrap;
    if (align & kTextNoClip) flags |= Qt::TextDontClip;
    // Here the whole rectangle is filled, not just the part behind the text as in DrawText.
    if (background_) painter_.fillRect(ToQt(rect), *background_);
    painter_.setPen(text_);
    painter_.drawText(ToQt(rect), flags, ToQt(text));
  }
  void DrawLine(Point from, Point to) override {
    painter_.setPen(pen_);
    painter_.drawLine(from.x, from.y, to.x, to.y);
  }
  void DrawRectangle(const Rect& rect) override {
    painter_.setPen(pen_);
    painter_.setBrush(brush_);
    // Without an outline the full rectangle is filled. With one, the toolkit draws the right and
    // bottom edges one pixel beyond the given size, so 1 is taken off: a width of 10 is passed as
    // 9 and covers 10 pixels with a pen of width 1.
    if (pen_.style() == Qt::NoPen) painter_.fillRect(ToQt(rect), brush_);
    else
      painter_.drawRect(
          QRect(rect.x, rect.y, std::max(0, rect.width - 1), std::max(0, rect.height - 1)));
  }
  void DrawEllipse(const Rect& rect) override {
    painter_.setPen(pen_);
    painter_.setBrush(brush_);
    painter_.drawEllipse(
        QRect(rect.x, rect.y, std::max(0, rect.width - 1), std::max(0, rect.height - 1)));
  }
  void FillRect(const Rect& rect, Color color) override {
    painter_.fillRect(ToQt(rect), ToQt(color));
  }
  // Paper has no colours to invert and no focus.
  void InvertRect(const Rect&) override {}
  void DrawFocusRect(const Rect&) override {}
  void DrawPicture(const Picture& picture, const Rect& dest) override {
    const QImage image = ToQt(picture);
    if (image.isNull() || dest.Empty()) return;
    painter_.drawImage(ToQt(dest), image);
  }

 private:
  QPainter& painter_;
  QPrinter& printer_;
  QFont font_;
  QColor text_ = Qt::black;
  std::optional<QColor> background_;
  QPen pen_{Qt::black};
  QBrush brush_{Qt::NoBrush};
};

}  // namespace

// The order of the members matters: they are destroyed from the last to the first, so the context
// goes before the painter it refers to, and the painter before its printer.
struct PrintJob::Device {
  std::unique_ptr<QPrinter> printer;
  QPainter painter;
  std::unique_ptr<PrinterContext> context;
  bool started = false;
  bool in_page = false;
  int pages = 0;
};

// If the GUI is not running, the printer stays null. Valid is then false, Start refuses, and the
// size and file queries return empty values.
PrintJob::PrintJob(const PrinterSettings& settings) : device_(std::make_unique<Device>()) {
  if (!GuiRunning()) return;
  device_->printer = OnGui([&] {
    auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    ConfigurePrinter(settings, *printer);
    return printer;
  });
}

PrintJob::~PrintJob() {
  // Finishes a document the caller left open. The result is lost here, so a caller who needs to
  // know whether printing succeeded must call End itself.
  if (device_->started) (void)End();
}

bool PrintJob::Valid() const { return device_->printer != nullptr && device_->printer->isValid(); }

bool PrintJob::ToFile() const {
  return device_->printer && device_->printer->outputFormat() == QPrinter::PdfFormat;
}

std::string PrintJob::OutputFile() const {
  return device_->printer ? FromQt(device_->printer->outputFileName()) : std::string();
}

Size PrintJob::PixelsPerInch() const {
  if (!device_->printer) return {};
  return {device_->printer->logicalDpiX(), device_->printer->logicalDpiY()};
}

// The whole sheet, margins included; PrintableArea gives the part inside the margins at the same
// resolution, so the two can be compared directly.
Size PrintJob::SheetSize() const {
  if (!device_->printer) return {};
  const QRect r = device_->printer->pageLayout().fullRectPixels(device_->printer->resolution());
  return {r.width(), r.height()};
}

Rect PrintJob::PrintableArea() const {
  if (!device_->printer) return {};
  return FromQt(device_->printer->pageLayout().paintRectPixels(device_->printer->resolution()));
}

// Fails when there is no valid printer or a document is already open. The document name and output
// file must be set before painting begins, as the toolkit does not apply them to a running job.
bool PrintJob::Start(std::string_view document_name) {
  Device& d = *device_;
  if (!Valid() || d.started) return false;
  d.printer->setDocName(ToQt(document_name));
  if (ToFile() && d.printer->outputFileName().isEmpty()) {
    const QString name = NewPdfFileName(document_name);
    if (name.isEmpty()) return false;
    d.printer->setOutputFileName(name);
  }
  if (!d.painter.begin(d.printer.get())) return false;
  d.started = true;
  d.context = std::make_unique<PrinterContext>(d.painter, *d.printer);
  return true;
}

bool PrintJob::Started() const { return device_->started; }

// Returns a context owned by the job, which callers must not delete or use after End. Null means
// that no document is started or the printer gave no new page; in the latter case the page count
// is unchanged.
DrawContext* PrintJob::BeginPage() {
  Device& d = *device_;
  if (!d.started) return nullptr;
  if (d.in_page) EndPage();
  // The first page exists once the document is started; each further one is asked for.
  if (d.pages > 0 && !d.printer->newPage()) return nullptr;
  ++d.pages;
  d.in_page = true;
  // Origin and clip are reset for each page, but font, colours, pen and brush carry over from the
  // page before, as the context is the same object.
  d.painter.resetTransform();
  d.painter.setClipping(false);
  return d.context.get();
}

// Only clears the flag. The sheet itself is finished by the newPage call of the next BeginPage or
// by End.
void PrintJob::EndPage() { device_->in_page = false; }

int PrintJob::Pages() const { return device_->pages; }

bool PrintJob::End() {
  Device& d = *device_;
  if (!d.started) return false;
  d.in_page = false;
  // Cleared before painting ends, so the destructor does not end the document a second time even
  // if this fails.
  d.started = false;
  // The context refers to the painter, so it is dropped first. The page count is kept and Pages
  // can still be read afterwards.
  d.context.reset();
  return d.painter.end();
}

}  // namespace cantaro::platform::gui
