// Menus whose items may start a new column: the Qt side of TMenuItem::Break.
//
// Qt's menu breaks into columns only where the screen is too short, never at a
// given item. Every menu of the face is a ColumnMenu; while none of its shown
// items starts a column it is a plain QMenu in every respect. Once one does, it
// lays its items out itself (each column as wide as Qt makes its one column),
// paints them with the style as Qt's menu does, maps the mouse and the
// arrow keys onto its own layout and shows a sub-menu beside its item. A menu
// never lies past the screen's edges: too wide, it trades the marks for
// columns as tall as the screen, and then narrower columns (see Lay). All
// else stays Qt's: the current item, triggering an item and closing the chain
// of menus, the mouse passed on to the menu that opened this one, Escape,
// Enter and the item letters.
//
//   QMenu* m = NewColumnMenu(title);
//   MarkColumnStart(action, item->Break);  // before the action is added
//   m->addAction(action);
//   QRect r = ItemRect(m, action);         // where the item shows
#include <QAction>
#include <QActionEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScreen>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QStyleOptionMenuItem>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <vector>

namespace {

constexpr char kStartsColumn[] = "brenmoorStartsColumn";

bool StartsColumn(const QAction* a) { return a->property(kStartsColumn).toBool(); }

// A Qt menu that lays its items out in columns once an item asks to start one.
class ColumnMenu : public QMenu {
 public:
  // Qt repaints only its own place of an item whose mark comes or goes; laid
  // out in columns, the menu repaints whole instead, whenever its current
  // item changed while it handled an event, or through another menu.
  // A menu draws its own frame: marked frameless, no window system keeps it a
  // frame's width in from the screen's edges, where a menu as wide as the
  // screen would hang past the far edge.
  explicit ColumnMenu(const QString& title) : QMenu(title) {
    setWindowFlag(Qt::FramelessWindowHint);
    connect(this, &QMenu::hovered, this, [this] {
      if (Columned()) update();
    });
  }

  QSize sizeHint() const override {
    return Columned() ? Laid().size : QMenu::sizeHint();
  }

  // An item's text as it shows: whole, or cut with an ellipsis to the room
  // the columns leave.
  QString Shown(const QString& text) const {
    const int room = Columned() ? Laid().textRoom : 0;
    if (room <= 0 || TextWidth(text) <= room) return text;
    return fontMetrics().elidedText(text, Qt::ElideRight, room, Qt::TextShowMnemonic);
  }

  // The item's rectangle in this menu's own layout.
  QRect Rect(QAction* a) const {
    if (!Columned()) return actionGeometry(a);
    for (const Cell& c : Laid().cells)
      if (c.action == a) return c.rect;
    return {};
  }

 protected:
  void paintEvent(QPaintEvent* e) override {
    if (!Columned()) return QMenu::paintEvent(e);
    QPainter p(this);
    QStyleOptionMenuItem panel;
    panel.initFrom(this);
    panel.state = QStyle::State_None;
    panel.checkType = QStyleOptionMenuItem::NotCheckable;
    panel.maxIconWidth = 0;
    panel.reservedShortcutWidth = 0;
    style()->drawPrimitive(QStyle::PE_PanelMenu, &panel, &p, this);
    panel.menuItemType = QStyleOptionMenuItem::EmptyArea;
    panel.rect = panel.menuRect = rect();
    style()->drawControl(QStyle::CE_MenuEmptyArea, &panel, &p, this);
    for (const Cell& c : Laid().cells) {
      QStyleOptionMenuItem opt;
      initStyleOption(&opt, c.action);
      opt.rect = c.rect;
      opt.text = Shown(opt.text);
      style()->drawControl(QStyle::CE_MenuItem, &opt, &p, this);
    }
    QStyleOptionFrame frame;
    frame.rect = rect();
    frame.palette = palette();
    frame.state = QStyle::State_None;
    frame.lineWidth = style()->pixelMetric(QStyle::PM_MenuPanelWidth, nullptr, this);
    frame.midLineWidth = 0;
    style()->drawPrimitive(QStyle::PE_FrameMenu, &frame, &p, this);
  }

  bool event(QEvent* e) override {
    const QAction* before = activeAction();
    const bool done = QMenu::event(e);
    if (activeAction() != before && Columned()) update();
    return done;
  }

  // Inside the menu the mouse is mapped onto this layout; outside it Qt's menu
  // passes it on to the menu that opened this one, or closes on a press.
  void mouseMoveEvent(QMouseEvent* e) override {
    if (!Inside(e)) return QMenu::mouseMoveEvent(e);
    Hover(At(e->position().toPoint()));
  }

  void mousePressEvent(QMouseEvent* e) override {
    if (!Inside(e)) return QMenu::mousePressEvent(e);
    pressed_ = true;
    Hover(At(e->position().toPoint()));
  }

  void mouseReleaseEvent(QMouseEvent* e) override {
    if (!Inside(e)) return QMenu::mouseReleaseEvent(e);
    const bool pressed = pressed_;
    pressed_ = false;
    QAction* a = At(e->position().toPoint());
    if (!pressed || !a || a != activeAction() || a->menu()) return;
    // Enter on the current item triggers it and closes the menus, as Qt does.
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QMenu::keyPressEvent(&enter);
  }

  void keyPressEvent(QKeyEvent* e) override {
    const bool opens = e->key() == Qt::Key_Right && activeAction() && activeAction()->menu();
    if (Columned() && !opens && (e->key() == Qt::Key_Left || e->key() == Qt::Key_Right)) {
      if (QAction* a = Beside(activeAction(), e->key() == Qt::Key_Right ? 1 : -1)) {
        setActiveAction(a);
        return;
      }
    }
    QMenu::keyPressEvent(e);
  }

  // Qt places a sub-menu beside the item's place in its single column; the
  // menu that opened it moves it beside the item as shown.
  void showEvent(QShowEvent* e) override {
    laid_.reset();  // the screen may have changed
    QMenu::showEvent(e);
    for (QObject* o : menuAction()->associatedObjects())
      if (auto* by = dynamic_cast<ColumnMenu*>(o); by && by->isVisible() && by->Columned()) by->PlaceSub(this);
    KeepOnScreen();
  }

  // Qt lays its items out anew after these; the columns follow.
  void actionEvent(QActionEvent* e) override {
    laid_.reset();
    QMenu::actionEvent(e);
  }

  void changeEvent(QEvent* e) override {
    laid_.reset();
    QMenu::changeEvent(e);
  }

  void hideEvent(QHideEvent* e) override {
    pressed_ = false;
    QMenu::hideEvent(e);
  }

 private:
  // An item's place: its action, its rectangle and its column.
  struct Cell {
    QAction* action;
    QRect rect;
    int column;
  };
  // The places of all shown items and the size they need.
  struct Layout {
    std::vector<Cell> cells;
    QSize size;
    int columns = 1;  // by marked items alone, or all when the marks were set aside
    int placed = 1;   // all, the screen's height included
    int textRoom = 0;  // the width an item's text may take; 0: its own
  };

  // True when a shown item other than the first starts a column.
  bool Columned() const { return Laid().columns > 1; }

  // The layout, kept until Qt's own changes: asking Qt for one item's place
  // walks its list, so the whole layout costs time in the square of the items.
  const Layout& Laid() const {
    if (!laid_) laid_ = Lay();
    return *laid_;
  }

  // Qt's single column gives each item's height, the column's width and the
  // menu's margins; the items are then placed column by column, a new column
  // at each marked item and where the screen's height ends. A menu so laid
  // out that is wider than the screen fills each column to the screen's
  // height instead, marks aside, and when even that is too wide its columns
  // share the screen's width and their texts are cut with an ellipsis: every
  // item stays on the screen, where the mouse and the keys reach it.
  Layout Lay() const {
    std::vector<Cell> cells;
    QRect qtBounds;
    for (QAction* a : actions())
      if (const QRect r = actionGeometry(a); !r.isNull()) {
        cells.push_back({a, r, 0});
        qtBounds |= r;
      }
    if (cells.empty()) {
      Layout l;
      l.size = QMenu::sizeHint();
      return l;
    }
    Frame f;
    const QSize qtHint = QMenu::sizeHint();
    f.gap = style()->pixelMetric(QStyle::PM_MenuHMargin, nullptr, this);
    f.width = cells.front().rect.width();  // Qt makes every item as wide
    f.origin = cells.front().rect.topLeft();
    f.rightPad = qtHint.width() - qtBounds.right() - 1;
    f.bottomPad = qtHint.height() - qtBounds.bottom() - 1;
    // The room on the screen, less what the window system's frame takes (none
    // for a menu on most, none known before the first show).
    const QScreen* s = screen();
    const QSize frame = frameGeometry().size() - size();
    const QRect room = s ? s->availableGeometry().adjusted(0, 0, -frame.width(), -frame.height()) : QRect();
    f.tallest = s ? room.height() - f.origin.y() - f.bottomPad : 0;
    Layout l = Place(cells, f, true);
    if (room.isEmpty() || l.size.width() <= room.width()) return l;
    l = Place(cells, f, false);
    if (l.size.width() <= room.width() || l.placed < 2) return l;
    // Text width that the style adds around an item's text: what the widest
    // text leaves of Qt's column.
    int widest = 0;
    for (const Cell& c : cells) widest = std::max(widest, TextWidth(c.action->text()));
    const int across = room.width() - f.origin.x() - f.rightPad - f.gap * (l.placed - 1);
    const int narrow = std::max(across / l.placed, 1);
    l = Place(cells, {f.origin, narrow, f.gap, f.rightPad, f.bottomPad, f.tallest}, false);
    l.textRoom = std::max(narrow - (f.width - widest), 0);
    return l;
  }

  // Where the columns start and what bounds them.
  struct Frame {
    QPoint origin;
    int width = 0, gap = 0, rightPad = 0, bottomPad = 0;
    int tallest = 0;  // 0: no screen, no limit
  };

  // The cells placed column by column in columns of f.width: a new column at
  // a marked item (byMarks) and where the screen's height ends.
  static Layout Place(std::vector<Cell> cells, const Frame& f, bool byMarks) {
    Layout l;
    QPoint at = f.origin;
    int bottom = f.origin.y(), column = 0;
    for (Cell& c : cells) {
      const int h = c.rect.height();
      const bool full = f.tallest > 0 && at.y() + h - f.origin.y() > f.tallest;
      const bool marked = byMarks && StartsColumn(c.action);
      if (at.y() > f.origin.y() && (marked || full)) {
        at = QPoint(at.x() + f.width + f.gap, f.origin.y());
        ++column;
        l.columns += marked;
      }
      c.rect = QRect(at, QSize(f.width, h));
      c.column = column;
      at.ry() += h;
      bottom = std::max(bottom, at.y());
    }
    l.placed = column + 1;
    // Columns the height made are the menu's own once the marks are set aside.
    if (!byMarks) l.columns = l.placed;
    l.size = QSize(at.x() + f.width + f.rightPad, bottom + f.bottomPad);
    l.cells = std::move(cells);
    return l;
  }

  int TextWidth(const QString& text) const { return fontMetrics().size(Qt::TextShowMnemonic, text).width(); }

  // Right of the item when it fits the screen, else left of it; the top at
  // the item's (the sub-menu then keeps itself on the screen).
  void PlaceSub(QMenu* sub) const {
    const QRect r = Rect(sub->menuAction());
    const QScreen* s = screen();
    if (r.isNull() || !s) return;
    const QRect room = s->availableGeometry();
    QPoint at = mapToGlobal(r.topRight()) + QPoint(1, 0);
    if (at.x() + sub->width() > room.right() + 1) at.setX(mapToGlobal(r.topLeft()).x() - sub->width());
    sub->move(at);
  }

  // Qt places a menu beside its item or at the mouse by its own measure; a
  // menu laid out here may be wider than that, and is moved as far as it
  // takes to lie whole on the screen (its layout never exceeds the screen).
  void KeepOnScreen() {
    const QScreen* s = screen();
    if (!s) return;
    const QRect room = s->availableGeometry(), now = frameGeometry();
    QPoint at = now.topLeft();
    at.setX(std::max(room.left(), std::min(at.x(), room.right() + 1 - now.width())));
    at.setY(std::max(room.top(), std::min(at.y(), room.bottom() + 1 - now.height())));
    if (at != now.topLeft()) move(at);
  }

  bool Inside(const QMouseEvent* e) const { return Columned() && rect().contains(e->position().toPoint()); }

  QAction* At(QPoint p) const {
    for (const Cell& c : Laid().cells)
      if (c.rect.contains(p)) return c.action;
    return nullptr;
  }

  // The item under the mouse becomes the current one (none over a line, a
  // disabled item or empty room), as it does in Qt's menu.
  void Hover(QAction* a) {
    if (a && (a->isSeparator() || !a->isEnabled())) a = nullptr;
    if (a != activeAction()) setActiveAction(a);
  }

  // The enabled item of the next column to the left (-1) or right (1) of the
  // current one that lies nearest its height; null when there is none.
  QAction* Beside(QAction* current, int step) const {
    const Layout& l = Laid();
    const Cell* from = nullptr;
    for (const Cell& c : l.cells)
      if (c.action == current) from = &c;
    if (!from) return nullptr;
    const Cell* best = nullptr;
    for (const Cell& c : l.cells) {
      if (c.column != from->column + step || c.action->isSeparator() || !c.action->isEnabled()) continue;
      if (!best || std::abs(c.rect.center().y() - from->rect.center().y()) <
                       std::abs(best->rect.center().y() - from->rect.center().y()))
        best = &c;
    }
    return best ? best->action : nullptr;
  }

  bool pressed_ = false;  // a press inside, waiting for its release
  mutable std::optional<Layout> laid_;
};

}  // namespace

QMenu* NewColumnMenu(const QString& title) { return new ColumnMenu(title); }

void MarkColumnStart(QAction* a, bool on) { a->setProperty(kStartsColumn, on); }

QRect ItemRect(QWidget* menu, QAction* a) {
  if (auto* m = dynamic_cast<ColumnMenu*>(menu)) return m->Rect(a);
  if (auto* m = qobject_cast<QMenu*>(menu)) return m->actionGeometry(a);
  if (auto* b = qobject_cast<QMenuBar*>(menu)) return b->actionGeometry(a);
  return {};
}
