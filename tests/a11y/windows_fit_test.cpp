// Every window of the program, opened from its definition as the engine opens it (with the
// texts the procedures give them at run time), shows every control's text whole: no
// button, radio, prompt, string, group caption, tab, column heading or status zone is
// narrower than its text, no status zone lies outside its window, and no window is
// narrower than its caption needs.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLayout>
#include <QMainWindow>
#include <QRegularExpression>
#include <QStatusBar>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTabBar>
#include <QWidget>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/gui/draw.h"
#include "platform/gui/gui.h"
#include "platform/resource.h"
#include "resources/program_resources.h"
#include "tests/gui/support.h"
#include "values/error.h"
#include "window/engine/window_object.h"

namespace cantaro::window {
namespace {

namespace gui = platform::gui;
using gui::testing::OnGuiThreadDo;
using gui::testing::WidgetOf;

QString Plain(QString text) {
  text.remove(QRegularExpression(QStringLiteral("&(?!&)")));
  return text.split(QLatin1Char('\t')).front();
}

// What does not fit in `top` and its children, one line each.
std::vector<std::string> Clipped(QWidget* top) {
  std::vector<std::string> out;
  auto report = [&](const QWidget* w, const QString& text, int need, int have) {
    out.push_back(w->metaObject()->className() + std::string(" \"") + text.toStdString() +
                  "\" needs " + std::to_string(need) + " pixels, has " + std::to_string(have));
  };
  QList<QWidget*> widgets = top->findChildren<QWidget*>();
  widgets.prepend(top);
  // The line each button and label needs for its text (its own rectangle, widened where
  // the text is longer, one text line high about its middle), to be checked against its
  // parent's edges and its neighbours' lines below.
  std::vector<std::pair<QWidget*, QRect>> needed;
  auto need_width = [&](QWidget* w, int need, int have) {
    QRect r = w->geometry();
    if (need > have) r.setWidth(r.width() + need - have);
    const int line = QFontMetrics(w->font()).height();
    if (r.height() > line) r = QRect(r.x(), r.center().y() - line / 2, r.width(), line);
    needed.emplace_back(w, r);
  };
  for (QWidget* w : widgets) {
    const QFontMetrics fm(w->font());
    if (auto* b = qobject_cast<QAbstractButton*>(w)) {
      const QString text = Plain(b->text());
      if (text.isEmpty()) continue;
      QStyleOptionButton option;
      option.initFrom(b);
      option.text = b->text();
      option.icon = b->icon();
      option.iconSize = b->iconSize();
      const bool radio = b->inherits("QRadioButton") || b->inherits("QCheckBox");
      const QRect contents = b->style()->subElementRect(
          radio ? (b->inherits("QRadioButton") ? QStyle::SE_RadioButtonContents
                                               : QStyle::SE_CheckBoxContents)
                : QStyle::SE_PushButtonContents,
          &option, b);
      int need = fm.horizontalAdvance(text);
      if (!radio && !b->icon().isNull()) need += b->iconSize().width() + 4;
      if (need > contents.width()) report(b, text, need, contents.width());
      need_width(b, need, contents.width());
    } else if (auto* l = qobject_cast<QLabel*>(w)) {
      const QString text = Plain(l->text());
      if (text.isEmpty() || l->wordWrap()) continue;
      const int need = fm.horizontalAdvance(text);
      if (need > l->contentsRect().width()) report(l, text, need, l->contentsRect().width());
      if (!l->parentWidget()->inherits("QStatusBar"))
        need_width(l, need, l->contentsRect().width());
    } else if (auto* g = qobject_cast<QGroupBox*>(w)) {
      const QString text = Plain(g->title());
      const int need = fm.horizontalAdvance(text) + 2 * fm.averageCharWidth();
      if (!text.isEmpty() && need > g->width()) report(g, text, need, g->width());
    } else if (auto* t = qobject_cast<QTabBar*>(w)) {
      for (int i = 0; i < t->count(); ++i) {
        const QString text = Plain(t->tabText(i));
        const int need = fm.horizontalAdvance(text);
        if (need > t->tabRect(i).width()) report(t, text, need, t->tabRect(i).width());
      }
    } else if (auto* h = qobject_cast<QHeaderView*>(w); h && h->model() != nullptr) {
      for (int i = 0; i < h->count(); ++i) {
        const QString text = h->model()->headerData(i, h->orientation()).toString();
        const int need =
            fm.horizontalAdvance(text) + 2 * h->style()->pixelMetric(QStyle::PM_HeaderMargin);
        if (!text.isEmpty() && need > h->sectionSize(i)) report(h, text, need, h->sectionSize(i));
      }
    }
  }
  // A text is not cut off by its parent's edge, nor covered by a neighbour.
  for (const auto& [w, r] : needed) {
    if (w->isWindow() || w->parentWidget() == nullptr) continue;
    const QString text = qobject_cast<QAbstractButton*>(w)
                             ? Plain(qobject_cast<QAbstractButton*>(w)->text())
                             : Plain(qobject_cast<QLabel*>(w)->text());
    const QRect parent = w->parentWidget()->rect();
    if (!parent.contains(r))
      out.push_back(text.toStdString() + " reaches beyond its parent (" +
                    std::to_string(r.right()) + " > " + std::to_string(parent.right()) + ")");
    for (const auto& [other, other_rect] : needed)
      if (other != w && other->parentWidget() == w->parentWidget() && r.intersects(other_rect))
        out.push_back(text.toStdString() + " runs under a neighbour");
  }
  // Status zones lie wholly inside their window.
  if (auto* main = qobject_cast<QMainWindow*>(top); main && main->statusBar() != nullptr) {
    for (QLabel* zone : main->statusBar()->findChildren<QLabel*>()) {
      const int right = zone->mapTo(top, QPoint(zone->width(), 0)).x();
      if (right > top->width()) report(zone, QStringLiteral("status zone"), right, top->width());
    }
  }
  // The caption: in bold (as title bars are drawn), beside an icon and three buttons.
  if (top->isWindow() && !top->windowTitle().isEmpty()) {
    QFont bold = top->font();
    bold.setBold(true);
    const QFontMetrics fm(bold);
    const int need = fm.horizontalAdvance(top->windowTitle()) + 4 * (fm.height() + 8);
    if (need > top->width()) report(top, top->windowTitle(), need, top->width());
  }
  return out;
}

// Storage for every variable a window binds (the largest is the 2000-byte memo).
struct Variables {
  char storage[12][2048] = {};
  void* list[13] = {};
  explicit Variables(int n) {
    for (int i = 0; i < n; ++i) list[i] = storage[i];
  }
};

class WindowsFitTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::ClearResources();
    resources::RegisterProgramResources();
    values::ClearError();
    ASSERT_TRUE(frame_.Open());
  }
  void TearDown() override {
    frame_.Close();
    platform::ClearResources();
  }
  // Opens the window, gives it the run-time texts (field 0: the title; a negative
  // number: a status zone), and returns what does not fit.
  std::vector<std::string> ClippedIn(
      WindowObject& window, const std::vector<std::pair<int32_t, std::string>>& texts = {}) {
    if (!window.is_open()) {
      const OpenPlace place{window.kind() == WindowObjectKind::kMdiChild ? frame_.mdi_client()
                                                                         : gui::kNoWindow};
      EXPECT_TRUE(window.Open(place)) << window.label();
      if (!window.is_open()) return {};
    }
    for (const auto& [field, text] : texts) {
      if (field == 0) gui::SetText(window.native(), text);
      else if (field < 0) gui::SetStatusText(window.native(), -field - 1, text);
      else gui::SetText(window.NativeOf(field), text);
    }
    return OnGuiThreadDo([&] {
      QWidget* top = WidgetOf(window.native());
      if (top == nullptr) return std::vector<std::string>{"no native window"};
      top->ensurePolished();
      if (top->layout() != nullptr) top->layout()->activate();
      return Clipped(top);
    });
  }
  WindowObject frame_{WindowObjectKind::kFrame, "KRD16$krd001", "MAIN$APPFRAME", nullptr};
};

TEST_F(WindowsFitTest, EveryWindowShowsItsTextsWhole) {
  Variables queue(1), form_vars(7), progress(1), preview(10), jump(1), select(2);
  struct Opened {
    Opened(WindowObjectKind kind, const char* reference, const char* label, void** vars,
           std::vector<std::pair<int32_t, std::string>> run_texts)
        : window(kind, reference, label, vars), texts(std::move(run_texts)) {}
    WindowObject window;
    std::vector<std::pair<int32_t, std::string>> texts;
  };
  std::vector<std::unique_ptr<Opened>> windows;
  auto add = [&](WindowObjectKind kind, const char* reference, const char* label, void** vars,
                 std::vector<std::pair<int32_t, std::string>> texts = {}) {
    windows.push_back(std::make_unique<Opened>(kind, reference, label, vars, std::move(texts)));
  };
  add(WindowObjectKind::kMdiChild, "KRD95$krd002", "BROWSECANTARO$QUICKWINDOW", queue.list);
  add(WindowObjectKind::kMdiChild, "KRD95$krd007", "UPDATECANTARO$QUICKWINDOW", form_vars.list,
      {{0, "Changing Information"}});
  for (const char* stem : {"krd003", "krd004", "krd005", "krd006"}) {
    static const char* const kLabels[] = {
        "PRINTSNG:SONGSBYARTIST$PROGRESSWINDOW", "PRINTSNG:SONGSBYTITLE$PROGRESSWINDOW",
        "PRINTSNG:SONGSBYALBUM$PROGRESSWINDOW", "PRINTSNG:SONGSBYMEDIA$PROGRESSWINDOW"};
    static std::vector<std::string> references;
    references.push_back(std::string("KRD16$") + stem);
    add(WindowObjectKind::kWindow, references.back().c_str(), kLabels[stem[5] - '3'], progress.list,
        {{0, "Generating Report"}, {3, "100% Completed"}});
  }
  add(WindowObjectKind::kWindow, "KRD95$krd008", "ABOUT$WINDOW", nullptr);
  add(WindowObjectKind::kMdiChild, "KRD95$krd009", "SPLASH$WINDOW", nullptr);
  add(WindowObjectKind::kWindow, "KRD95$krd_sf", "REPORTPREVIEW$PREVIEW:WINDOW", preview.list,
      {{-2, "Pages 100-104 of 1000"}, {-3, "Zoom (Page Width)"}});
  add(WindowObjectKind::kWindow, "KRD95$krd_sf", "PREVIEW:JUMPTOPAGE$JUMPWINDOW", jump.list);
  add(WindowObjectKind::kWindow, "KRD95$krd_sf", "PREVIEW:SELECTDISPLAY$SELECTWINDOW", select.list);

  // The frame with the longest texts its status zones show.
  for (const std::string& clipped : ClippedIn(frame_)) ADD_FAILURE() << "frame: " << clipped;
  for (auto& opened : windows) {
    for (const std::string& clipped : ClippedIn(opened->window, opened->texts))
      ADD_FAILURE() << opened->window.label() << ": " << clipped;
    opened->window.Close();
  }
}

}  // namespace
}  // namespace cantaro::window
