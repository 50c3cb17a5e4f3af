/*
 * Runs a modal folder dialog on the GUI thread and hands the chosen path back to the waiting
 * caller. The dialog's own event loop serves other GUI work meanwhile, so the owner can vanish
 * before it ends.
 */
#include "platform/gui/folder_dialog.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QPointer>
#include <QStandardPaths>

#include "platform/gui/gui.h"
#include "platform/gui/gui_thread.h"
#include "platform/gui/qt_convert.h"
#include "platform/gui/registry.h"

namespace cantaro::platform::gui {

using namespace detail;

std::optional<std::string> ChooseFolder(WindowHandle owner, const std::string& caption,
                                        const std::string& start) {
  if (!GuiRunning()) return std::nullopt;
  return OnGui([&]() -> std::optional<std::string> {
    NativeWindow* w = Lookup(owner);
    // With neither an owner nor an active window the parent is null, and the dialog stands alone.
    QWidget* parent = w != nullptr && w->outer ? w->outer->window() : QApplication::activeWindow();
    QString folder = QString::fromStdString(start);
    if (folder.isEmpty()) {
      folder = QStandardPaths::writableLocation(QStandardPaths::MusicLocation);
      if (folder.isEmpty() || !QDir(folder).exists()) folder = QDir::homePath();
    }
    // On the heap with a guard: the owner may be destroyed while the dialog is up, and it
    // takes the dialog with it.
    QPointer<QFileDialog> dialog = new QFileDialog(parent, ToQt(caption), folder);
    dialog->setFileMode(QFileDialog::Directory);
    dialog->setOption(QFileDialog::ShowDirsOnly, true);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setWindowModality(Qt::ApplicationModal);
    const int result = dialog->exec();
    // A null guard means the dialog was destroyed with its owner, which counts as cancelling.
    if (dialog.isNull()) return std::nullopt;
    const QStringList chosen = dialog->selectedFiles();
    // The selection is read before this, and deleting ahead of the result check frees the dialog
    // on both outcomes.
    delete dialog.data();
    if (result != QDialog::Accepted || chosen.isEmpty()) return std::nullopt;
    return chosen.first().toStdString();
  });
}

}  // namespace cantaro::platform::gui
