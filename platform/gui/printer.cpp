#include "platform/gui/printer.h"

#include <QPageLayout>
#include <QPrinter>
#include <QPrinterInfo>

#include "platform/gui/gui_thread.h"
#include "platform/gui/qt_convert.h"

namespace cantaro::platform::gui {

using namespace detail;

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
      printer.setResolution(600);
      printer.setPageSize(QPageSize(QPageSize::A4));
    }
    info.pixels_per_inch = {printer.logicalDpiX(), printer.logicalDpiY()};
    const QRect page = printer.pageLayout().paintRectPixels(printer.resolution());
    info.page_pixels = {page.width(), page.height()};
    return info;
  });
}

}  // namespace cantaro::platform::gui
