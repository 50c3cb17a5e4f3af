// Message boxes.
#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>

#include "platform/gui/gui.h"
#include "platform/gui/gui_thread.h"
#include "platform/gui/qt_convert.h"
#include "platform/gui/registry.h"

namespace cantaro::platform::gui {

using namespace detail;

// Returns the index of the clicked button in spec.buttons, or spec.escape_button when no button
// was clicked or the box was destroyed while open.
int ShowMessageBox(WindowHandle owner, const MessageBoxSpec& spec) {
  return OnGui([&] {
    NativeWindow* w = Lookup(owner);
    QWidget* parent = w != nullptr && w->outer ? w->outer->window() : QApplication::activeWindow();
    // On the heap with a guard: the owner may be destroyed while the box is up (another
    // procedure closes it), and it takes the box with it.
    QPointer<QMessageBox> box = new QMessageBox(parent);
    box->setWindowTitle(ToQt(spec.caption));
    box->setText(ToQt(spec.text));
    switch (spec.icon) {
      case MessageIcon::kNone: break;
      case MessageIcon::kStop: box->setIcon(QMessageBox::Critical); break;
      case MessageIcon::kQuestion: box->setIcon(QMessageBox::Question); break;
      case MessageIcon::kExclamation: box->setIcon(QMessageBox::Warning); break;
      case MessageIcon::kInformation: box->setIcon(QMessageBox::Information); break;
    }
    // Placed after the switch because the pixmap replaces the standard icon.
    if (spec.custom_icon && !spec.custom_icon->Empty()) {
      box->setIconPixmap(QPixmap::fromImage(ToQt(*spec.custom_icon)));
    }
    std::vector<QPushButton*> buttons;
    // Without captions the box gets a single OK button, with index 0.
    const std::vector<std::string> captions =
        spec.buttons.empty() ? std::vector<std::string>{"OK"} : spec.buttons;
    for (const std::string& caption : captions) {
      buttons.push_back(box->addButton(ToQt(caption), QMessageBox::AcceptRole));
    }
    const auto count = static_cast<int>(buttons.size());
    if (spec.default_button >= 0 && spec.default_button < count) {
      box->setDefaultButton(buttons[static_cast<size_t>(spec.default_button)]);
    }
    // An index out of range sets no escape button. With several buttons Qt then finds none itself,
    // as all share one role, and Escape does nothing.
    if (spec.escape_button >= 0 && spec.escape_button < count) {
      box->setEscapeButton(buttons[static_cast<size_t>(spec.escape_button)]);
    }
    box->setWindowModality(Qt::ApplicationModal);
    if (spec.system_modal) box->setWindowFlag(Qt::WindowStaysOnTopHint, true);
    box->exec();
    // The buttons went with the box, so their pointers must not be used from here on.
    if (box.isNull()) return spec.escape_button;
    int chosen = spec.escape_button;
    // Buttons are matched by pointer, as exec's result is not an index for custom buttons. With
    // three buttons and escape_button 2, clicking the second gives 1.
    for (int i = 0; i < count; ++i) {
      if (box->clickedButton() == buttons[static_cast<size_t>(i)]) chosen = i;
    }
    // Deleted here, else the box would stay with its parent until that is destroyed.
    delete box.data();
    return chosen;
  });
}

}  // namespace cantaro::platform::gui
