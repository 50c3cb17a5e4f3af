// Creating and destroying native windows.
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QToolBar>

#include "platform/gui/geometry.h"
#include "platform/gui/gui.h"
#include "platform/gui/gui_thread.h"
#include "platform/gui/qt_convert.h"
#include "platform/gui/registry.h"
#include "platform/gui/widgets.h"

namespace cantaro::platform::gui {
namespace detail {
namespace {

NativeEvent EventFor(NativeEventType type, WindowHandle window, int value = 0) {
  NativeEvent e;
  e.type = type;
  e.window = window;
  e.value = value;
  return e;
}

// Right wins when both flags are set. The result is always centred vertically; a caller that wants
// the top must take that flag out.
Qt::Alignment TextAlignment(std::uint32_t style) {
  if (style & kStyleAlignRight) return Qt::AlignRight | Qt::AlignVCenter;
  if (style & kStyleAlignCenter) return Qt::AlignHCenter | Qt::AlignVCenter;
  return Qt::AlignLeft | Qt::AlignVCenter;
}

// `owned`: a top-level window with an owner. Without a maximise box it is a dialog of its
// owner: the window manager keeps it above the owner, as it does with transient windows,
// and offers no maximising.
Qt::WindowFlags FrameFlags(std::uint32_t style, bool top_level, bool owned = false) {
  Qt::WindowFlags flags = top_level ? Qt::Window : Qt::SubWindow;
  if (top_level && owned && !(style & kStyleMaximizeBox)) flags = Qt::Dialog;
  if (style & kStyleToolWindow) flags |= Qt::Tool;
  // Turns off the toolkit's default decorations, so that only the title and buttons asked for
  // below appear.
  flags |= Qt::CustomizeWindowHint;
  if (style & kStyleCaption) flags |= Qt::WindowTitleHint;
  if (style & kStyleSystemMenu) flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
  if (style & kStyleMinimizeBox) flags |= Qt::WindowMinimizeButtonHint;
  if (style & kStyleMaximizeBox) flags |= Qt::WindowMaximizeButtonHint;
  return flags;
}

// A frame, top-level or MDI child window: a main-window shell (menu, tool and status
// bars) around a canvas area whose viewport is the client.
void MakeShell(NativeWindow& w, QWidget* owner, bool top_level) {
  auto* shell =
      new QMainWindow(owner, top_level ? FrameFlags(w.style, true, owner != nullptr) : Qt::Widget);
  auto* area = new CanvasArea(shell, w.handle, false);
  area->setBackgroundRole(QPalette::Window);
  shell->setCentralWidget(area);
  w.shell = shell;
  w.area = area;
  w.client = area->Client();
  // Only a top-level window is its own outer widget. For an MDI child the shell sits inside a
  // sub-window, which Create makes the outer widget.
  if (top_level) {
    w.outer = shell;
    shell->setWindowTitle(ToQt(w.text));
    if (w.style & kStyleModal) shell->setWindowModality(Qt::ApplicationModal);
  }
}

// Turns the toolkit's single activation signal into a pair of events: going from child 5 to child
// 8 sends kDeactivate for 5, then kActivate for 8. The last active handle lives in a shared value
// owned by the connection, as it has to survive from one signal to the next.
void ConnectMdi(NativeWindow& w) {
  QMdiArea* mdi = w.mdi;
  auto previous = std::make_shared<WindowHandle>(kNoWindow);
  QObject::connect(mdi, &QMdiArea::subWindowActivated, mdi, [previous](QMdiSubWindow* sub) {
    const WindowHandle now = Registry::Get().HandleOf(sub);
    if (now == *previous) return;
    // The child that was active may have been destroyed since, so its handle is looked up before
    // an event is sent for it.
    if (*previous != kNoWindow && Lookup(*previous) != nullptr) {
      Dispatch(EventFor(NativeEventType::kDeactivate, *previous));
    }
    *previous = now;
    if (now != kNoWindow) Dispatch(EventFor(NativeEventType::kActivate, now));
  });
}

// Makes the widgets of a control; false when the kind does not fit the parent.
bool MakeControl(NativeWindow& w, NativeWindow* parent) {
  // A control is placed in its parent's client widget, so one without a parent, or whose parent
  // has no client, is refused.
  QWidget* into = parent != nullptr ? parent->client.data() : nullptr;
  if (into == nullptr) return false;
  // The signal handlers capture this copy and not `w`, so that none of them holds a reference to a
  // record that Destroy can remove.
  const WindowHandle h = w.handle;
  const QString text = ToQt(w.text);
  switch (w.kind) {
    case WindowKind::kContainer: {
      auto* frame = new QFrame(into);
      if (w.style & kStyleSunken) frame->setFrameStyle(QFrame::Panel | QFrame::Sunken);
      else if (w.style & kStyleBorder) frame->setFrameStyle(QFrame::Box | QFrame::Plain);
      w.outer = w.client = frame;
      return true;
    }
    case WindowKind::kCustom: {
      auto* area = new CanvasArea(into, h, true);
      area->setBackgroundRole(QPalette::Base);
      if (w.style & kStyleBorder) area->setFrameShape(QFrame::Box);
      // Comes after the plain box and replaces it, so a window with both styles looks sunken.
      if (w.style & kStyleSunken) area->setFrameStyle(QFrame::Panel | QFrame::Sunken);
      w.area = area;
      w.outer = area;
      w.client = area->Client();
      return true;
    }
    case WindowKind::kButton: {
      auto* button = new QPushButton(text, into);
      button->setDefault((w.style & kStyleDefaultButton) != 0);
      // Copied into the handler: the button keeps sending the number it was created with.
      const int command = w.command;
      QObject::connect(button, &QPushButton::clicked, button, [h, command] {
        NativeEvent e = EventFor(NativeEventType::kCommand, h);
        e.command = command;
        Dispatch(e);
      });
      w.outer = w.client = button;
      return true;
    }
    case WindowKind::kCheckBox: {
      auto* box = new QCheckBox(text, into);
      // `clicked` and not `toggled`: it comes from a click, not from setChecked, so a value set by
      // the engine sends no event.
      QObject::connect(box, &QCheckBox::clicked, box, [h](bool checked) {
        Dispatch(EventFor(NativeEventType::kValueChanged, h, checked ? 1 : 0));
      });
      w.outer = w.client = box;
      return true;
    }
    case WindowKind::kRadioButton: {
      auto* radio = new QRadioButton(text, into);
      // Only the radio button that was clicked reports. The sibling that loses its mark through
      // exclusivity emits no `clicked` and so sends nothing.
      QObject::connect(radio, &QRadioButton::clicked, radio, [h](bool checked) {
        Dispatch(EventFor(NativeEventType::kValueChanged, h, checked ? 1 : 0));
      });
      w.outer = w.client = radio;
      return true;
    }
    case WindowKind::kGroupBox: {
      auto* group = new QGroupBox(text, into);
      w.outer = w.client = group;
      return true;
    }
    case WindowKind::kEdit: {
      auto* edit = new QLineEdit(text, into);
      edit->setAlignment(TextAlignment(w.style));
      edit->setReadOnly((w.style & kStyleReadOnly) != 0);
      if (w.style & kStylePassword) edit->setEchoMode(QLineEdit::Password);
      // `textEdited` is emitted for edits by the user but not for setText, so text set that way is
      // not reported.
      QObject::connect(edit, &QLineEdit::textEdited, edit,
                       [h] { Dispatch(EventFor(NativeEventType::kTextChanged, h)); });
      w.outer = w.client = edit;
      return true;
    }
    case WindowKind::kMultiLineEdit: {
      auto* edit = new QPlainTextEdit(text, into);
      edit->setReadOnly((w.style & kStyleReadOnly) != 0);
      edit->setHorizontalScrollBarPolicy((w.style & kStyleHScroll) ? Qt::ScrollBarAsNeeded
                                                                   : Qt::ScrollBarAlwaysOff);
      // The scroll style decides both settings: with it, lines stay whole and a bar appears when
      // one is too long; without it, lines wrap at the widget's width and no bar is needed.
      edit->setLineWrapMode((w.style & kStyleHScroll) ? QPlainTextEdit::NoWrap
                                                      : QPlainTextEdit::WidgetWidth);
      // QPlainTextEdit has no signal for user edits alone, so unlike the line edit this also
      // reports changes made by the program, unless the caller blocks signals.
      QObject::connect(edit, &QPlainTextEdit::textChanged, edit,
                       [h] { Dispatch(EventFor(NativeEventType::kTextChanged, h)); });
      w.outer = w.client = edit;
      return true;
    }
    case WindowKind::kListBox: {
      auto* list = new QListWidget(into);
      // Emitted for changes by the program too, with -1 when no row is current. This is why
      // SetValue and SetItems block the list's signals.
      QObject::connect(list, &QListWidget::currentRowChanged, list, [h](int row) {
        Dispatch(EventFor(NativeEventType::kSelectionChanged, h, row));
      });
      QObject::connect(list, &QListWidget::itemActivated, list, [h, list](QListWidgetItem* item) {
        Dispatch(EventFor(NativeEventType::kRowActivated, h, list->row(item)));
      });
      w.outer = w.client = list;
      return true;
    }
    case WindowKind::kComboBox: {
      auto* combo = new QComboBox(into);
      // `activated` is emitted only when the user picks a row, even if it is the row already
      // shown.
      QObject::connect(combo, &QComboBox::activated, combo, [h](int row) {
        Dispatch(EventFor(NativeEventType::kSelectionChanged, h, row));
      });
      w.outer = w.client = combo;
      return true;
    }
    case WindowKind::kStatic: {
      auto* label = new KeyLetterLabel(text, into);
      // Replaces the vertical centring from TextAlignment, so that wrapped text starts at the top
      // edge of the label.
      label->setAlignment((TextAlignment(w.style) & ~Qt::AlignVCenter) | Qt::AlignTop);
      label->setWordWrap(true);
      if (w.style & kStyleSunken) label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
      w.outer = w.client = label;
      return true;
    }
    case WindowKind::kScrollBar: {
      auto* bar =
          new QScrollBar((w.style & kStyleHorizontal) ? Qt::Horizontal : Qt::Vertical, into);
      auto report = [h, bar](ScrollAction action) {
        // The toolkit moves the slider position before the value follows, so this reads the new
        // place while a scroll action is still being handled.
        NativeEvent e = EventFor(NativeEventType::kScroll, h, bar->sliderPosition());
        e.bar = ScrollBarId::kControl;
        e.scroll_action = action;
        Dispatch(e);
      };
      ReportScrollActions(bar, bar, report);
      w.outer = w.client = bar;
      return true;
    }
    case WindowKind::kProgressBar: {
      auto* progress = new QProgressBar(into);
      progress->setRange(0, 100);
      // A new progress bar starts below its minimum, at -1; this makes GetValue return 0 from the
      // start.
      progress->setValue(0);
      progress->setTextVisible(false);
      w.outer = w.client = progress;
      return true;
    }
    case WindowKind::kSheet: {
      auto* sheet = new SheetWidget(into, h);
      w.sheet = sheet;
      w.outer = w.client = sheet;
      return true;
    }
    case WindowKind::kTab: {
      // A page can only live in a sheet. The sheet makes the page widget itself, so Destroy must
      // also take it out through the sheet.
      if (parent->kind != WindowKind::kSheet || !parent->sheet) return false;
      QWidget* page = parent->sheet->AddPage(text);
      w.outer = w.client = page;
      return true;
    }
    case WindowKind::kSpinBox: {
      auto* spin = new QSpinBox(into);
      // Set before the connection below, so the initial range sends no event.
      spin->setRange(0, 100);
      spin->setAlignment(TextAlignment(w.style));
      QObject::connect(spin, &QSpinBox::valueChanged, spin, [h](int value) {
        Dispatch(EventFor(NativeEventType::kValueChanged, h, value));
      });
      w.outer = w.client = spin;
      return true;
    }
    case WindowKind::kToolBar: {
      // A tool bar goes into the main-window shell of its parent, beside the client and not inside
      // it, so the parent must have a shell.
      if (!IsWindowKind(parent->kind) || !parent->shell) return false;
      QToolBar* bar = parent->shell->addToolBar(text);
      bar->setMovable(false);
      bar->setFloatable(false);
      // The bar lays out its own items in a row, so controls go into this plain strip, where they
      // can have fixed places. The bar takes ownership of the strip when it is added.
      auto* strip = new QWidget();
      bar->addWidget(strip);
      w.outer = bar;
      w.client = strip;
      return true;
    }
    default: return false;
  }
}

// Works in three steps: build the widgets into a new record, add the record to the registry, then
// place and show the window. The handle is drawn first because widgets and signal handlers need
// it. A refusal returns kNoWindow before anything is registered; the handle drawn for it is simply
// not used.
WindowHandle Create(const WindowSpec& spec) {
  auto w = std::make_unique<NativeWindow>();
  w->handle = Registry::Get().NextHandle();
  w->kind = spec.kind;
  w->class_name = spec.class_name;
  w->parent = spec.parent;
  w->style = spec.style;
  w->command = spec.command;
  w->text = spec.text;
  NativeWindow* parent = Lookup(spec.parent);
  // A parent that was named but does not exist is refused. No parent at all passes here, but only
  // the frame and top-level kinds go on to accept it.
  if (spec.parent != kNoWindow && parent == nullptr) return kNoWindow;

  switch (spec.kind) {
    case WindowKind::kFrame:
    case WindowKind::kTopLevel: {
      QWidget* owner = nullptr;
      // The owner must itself be a top-level window, so a control or MDI child given as parent
      // stands for the window around it.
      if (parent != nullptr && parent->outer) owner = parent->outer->window();
      MakeShell(*w, owner, true);
      break;
    }
    case WindowKind::kMdiClient: {
      // The MDI client takes the place of a frame's central widget, so it needs a frame with a
      // shell, and a frame can hold only one at a time.
      if (parent == nullptr || parent->kind != WindowKind::kFrame || !parent->shell ||
          parent->mdi_client != kNoWindow) {
        return kNoWindow;
      }
      auto* mdi = new QMdiArea();
      mdi->setBackground(QBrush(mdi->palette().color(QPalette::Dark)));
      parent->shell->setCentralWidget(mdi);  // replaces the frame's own client
      // The main window deletes the replaced canvas area only later, so the frame's record is
      // pointed at the MDI area and its `area` dropped by hand. Controls created in the frame from
      // now on go into the MDI area.
      parent->client = mdi;
      parent->area = nullptr;
      parent->mdi_client = w->handle;
      w->mdi = mdi;
      w->outer = w->client = mdi;
      ConnectMdi(*w);
      break;
    }
    case WindowKind::kMdiChild: {
      if (parent == nullptr || parent->kind != WindowKind::kMdiClient || !parent->mdi) {
        return kNoWindow;
      }
      // A child without a caption has no title bar at all: the sub-window's frame is
      // left out (a border it asks for is drawn around its client instead).
      Qt::WindowFlags flags = FrameFlags(w->style, false);
      if ((w->style & kStyleCaption) == 0) flags |= Qt::FramelessWindowHint;
      // Made without a parent, as addSubWindow below takes it over.
      auto* sub = new QMdiSubWindow(nullptr, flags);
      MakeShell(*w, nullptr, false);
      if ((w->style & kStyleCaption) == 0 && (w->style & kStyleBorder) != 0)
        w->area->setFrameShape(QFrame::Box);
      sub->setWidget(w->shell);
      sub->setWindowTitle(ToQt(w->text));
      parent->mdi->addSubWindow(sub);
      w->outer = sub;
      break;
    }
    // Menu kinds are not built by this function.
    case WindowKind::kMenuBar:
    case WindowKind::kMenu:
    case WindowKind::kMenuItem: return kNoWindow;
    default:
      if (!MakeControl(*w, parent)) return kNoWindow;
      break;
  }
  if (!w->outer) return kNoWindow;
  // Set on the outer widget, so everything inside it is disabled too.
  if (spec.style & kStyleDisabled) w->outer->setEnabled(false);
  if (spec.style & kStyleNoFocus) w->outer->setFocusPolicy(Qt::NoFocus);
  if (spec.style & kStyleAcceptFiles) w->outer->setAcceptDrops(true);
  // Concerns canvas windows only; the multi-line edit has already read its scroll style in
  // MakeControl.
  if (w->area && (spec.style & (kStyleHScroll | kStyleVScroll))) {
    if (spec.style & kStyleHScroll) w->area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    if (spec.style & kStyleVScroll) w->area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  }

  // `w` is empty from here on; use `added`. Registering comes before placing and showing, so that
  // events raised by those steps can find the window by its handle.
  NativeWindow& added = Registry::Get().Add(std::move(w));
  // Neither takes a place from spec.rect: the MDI client fills the frame as its central widget,
  // and a page is laid out by its sheet.
  if (added.kind == WindowKind::kMdiClient || added.kind == WindowKind::kTab) {
    if (added.kind == WindowKind::kMdiClient) added.outer->show();
    return added.handle;
  }
  if (added.kind == WindowKind::kToolBar) {
    // Controls sit in the strip at fixed places, so it takes the given height and all
    // the width the bar offers.
    added.client->setMinimumHeight(spec.rect.height > 0 ? spec.rect.height : 24);
    added.client->setMinimumWidth(spec.rect.width > 0 ? spec.rect.width : 0);
    added.client->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    added.outer->setVisible((spec.style & kStyleVisible) != 0);
    return added.handle;
  }
  Rect rect = spec.rect;
  if (IsWindowKind(added.kind)) {
    // Each dimension falls back by itself: a frame asked for 640 x 0 becomes 640 x 560. A default
    // x or y is passed on to PlaceClient as it is, while for controls it becomes 0 below.
    const Size fallback = added.kind == WindowKind::kFrame ? Size{800, 560} : Size{400, 300};
    if (rect.width <= 0) rect.width = fallback.width;
    if (rect.height <= 0) rect.height = fallback.height;
  } else {
    // A control without a size gets the one its widget prefers, which for a button or label
    // depends on its text.
    const QSize hint = added.outer->sizeHint();
    if (rect.width <= 0) rect.width = hint.width();
    if (rect.height <= 0) rect.height = hint.height();
    if (rect.x == kDefaultCoordinate) rect.x = 0;
    if (rect.y == kDefaultCoordinate) rect.y = 0;
  }
  // Placed before it is shown, so the window does not first appear elsewhere and then jump.
  PlaceClient(added, rect);
  if (spec.style & kStyleVisible) {
    ShowFirstTime(added);
  } else {
    // An explicit hide is remembered by the toolkit: without it, a child would appear together
    // with its parent when that is shown.
    added.outer->hide();
  }
  return added.handle;
}

// Undoes the ties to other windows before the registry drops the record: a page leaves its sheet,
// and a frame forgets its MDI client, without which Create would refuse it a new one. An unknown
// handle is ignored.
void Destroy(WindowHandle handle) {
  NativeWindow* w = Lookup(handle);
  if (w == nullptr) return;
  if (w->kind == WindowKind::kTab) {
    NativeWindow* sheet = Lookup(w->parent);
    if (sheet != nullptr && sheet->sheet) sheet->sheet->RemovePage(w->outer);
  }
  if (w->kind == WindowKind::kMdiClient) {
    if (NativeWindow* frame = Lookup(w->parent)) frame->mdi_client = kNoWindow;
  }
  Registry::Get().Destroy(handle);
}

}  // namespace
}  // namespace detail

using namespace detail;

WindowHandle CreateNativeWindow(const WindowSpec& spec) {
  return OnGui([&] { return Create(spec); });
}

void DestroyNativeWindow(WindowHandle window) {
  OnGui([&] { Destroy(window); });
}

bool IsNativeWindow(WindowHandle window) {
  return OnGui([&] { return Lookup(window) != nullptr; });
}

std::string ClassName(WindowHandle window) {
  // Returns a copy of the name, so the caller holds nothing that belongs to the record.
  return OnGui([&] {
    NativeWindow* w = Lookup(window);
    return w != nullptr ? w->class_name : std::string();
  });
}

// An unknown handle also reads as kCustom; IsNativeWindow tells the two apart.
WindowKind KindOf(WindowHandle window) {
  return OnGui([&] {
    NativeWindow* w = Lookup(window);
    return w != nullptr ? w->kind : WindowKind::kCustom;
  });
}

// kNoWindow means either that the window has no parent or that the handle is unknown.
WindowHandle ParentOf(WindowHandle window) {
  return OnGui([&] {
    NativeWindow* w = Lookup(window);
    return w != nullptr ? w->parent : kNoWindow;
  });
}

}  // namespace cantaro::platform::gui
