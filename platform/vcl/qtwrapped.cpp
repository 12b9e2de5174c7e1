// The Qt widgets that wrapped controls show: scroll and progress bars, the
// edit and the memo, the combo box, the check-list box and the tree. Our own
// changes to them raise no notices; what the user does reaches the control,
// typed text fitted to 1251 first.
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTextCursor>
#include <QTreeWidget>

#include <algorithm>

#include "foundation/cp1251.h"
#include "foundation/textfit.h"
#include "platform/vcl/qtface.h"

using namespace qtface;

namespace {

TScrollCode CodeOf(int action) {
  switch (action) {
    case QAbstractSlider::SliderSingleStepAdd: return scLineDown;
    case QAbstractSlider::SliderSingleStepSub: return scLineUp;
    case QAbstractSlider::SliderPageStepAdd: return scPageDown;
    case QAbstractSlider::SliderPageStepSub: return scPageUp;
    case QAbstractSlider::SliderToMinimum: return scTop;
    case QAbstractSlider::SliderToMaximum: return scBottom;
    default: return scTrack;
  }
}

// A scroll bar whose user actions go to its control before the value moves.
QScrollBar* NewScrollBar(FaceWidget* w) {
  auto* bar = new QScrollBar(w);
  QObject::connect(bar, &QAbstractSlider::actionTriggered, [w, bar](int action) {
    auto* sb = dynamic_cast<TScrollBar*>(w->ctl);
    if (!sb || action == QAbstractSlider::SliderNoAction) return;
    AtBoundary([&] { sb->Scrolled(CodeOf(action), bar->sliderPosition()); });
    // Qt sets the value from the slider position next: ours, as the control holds it.
    if (w->ctl) bar->setSliderPosition(sb->Position());
  });
  return bar;
}

// A memo's lines break at CR LF in our text, at LF in Qt's.
std::string MemoLines(std::string_view s) {
  std::string out;
  for (char c : s) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

// Qt's text in 1251 and back.
std::string From(const QString& q, bool memo) {
  const QByteArray utf8 = q.toUtf8();
  std::string s = cp1251::Utf8To1251(std::string_view(utf8.constData(), utf8.size()));
  return memo ? MemoLines(s) : s;
}

QString To(std::string_view text, bool memo) {
  QString q = Q(text);
  if (memo) q.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  return q;
}

// Our own changes to a wrapped widget raise no notices.
struct Quiet {
  explicit Quiet(FaceWidget* f) : w(f) { ++w->quiet; }
  ~Quiet() { --w->quiet; }
  FaceWidget* w;
};

// What the user made of a text widget's text (shown, the caret at cursor in
// UTF-16 units), fitted to 1251: what it lacks takes a look-alike or goes.
TTextFit FitShown(const QString& shown, int cursor, int maxLen, bool lookAlikes) {
  const QByteArray utf8 = shown.toUtf8();
  const auto caret = static_cast<std::size_t>(shown.left(cursor).toUcs4().size());
  return FitTo1251(std::string_view(utf8.constData(), utf8.size()), static_cast<std::size_t>(std::max(maxLen, 0)),
                   caret, lookAlikes);
}

// The fitted text of a widget: put back into the widget (put, quietly) when
// the fit changed it, then handed to the control (take), then told (a
// secret's characters never named).
template <class Put, class Take>
void TakeTyped(FaceWidget* w, const TTextFit& fit, Put put, Take take, bool secret = false) {
  if (fit.Changed()) {
    const Quiet q(w);
    put(static_cast<int>(fit.caret));
  }
  AtBoundary([&] {
    take();
    TellTypedFit(fit, secret);
  });
}

// What the edit holds: the text as shown (a mask's literals and blanks
// included), or, for a password, the text behind its echo characters.
QString Held(const QLineEdit* e) { return e->echoMode() == QLineEdit::Normal ? e->displayText() : e->text(); }

// Typed text reaches the control as 1251; a character the code page lacks is
// replaced in the widget at once (the caret where the user left it), so that
// the widget never shows other text than its control holds, and the user is
// told. A password takes no look-alikes: what it lacks is only taken out.
QLineEdit* NewEdit(FaceWidget* w) {
  auto* e = new QLineEdit(w);
  QObject::connect(e, &QLineEdit::textChanged, [w, e] {
    auto* ed = dynamic_cast<TCustomEdit*>(w->ctl);
    if (!ed || w->quiet) return;
    const TTextFit fit = FitShown(Held(e), e->cursorPosition(), ed->MaxLength(), e->echoMode() == QLineEdit::Normal);
    TakeTyped(
        w, fit,
        [&](int caret) {
          e->setText(Q(fit.text));
          e->setCursorPosition(caret);
        },
        [&] { ed->TextFromFace(fit.text); }, e->echoMode() != QLineEdit::Normal);
  });
  return e;
}

QPlainTextEdit* NewMemo(FaceWidget* w) {
  auto* e = new QPlainTextEdit(w);
  QObject::connect(e, &QPlainTextEdit::textChanged, [w, e] {
    auto* ed = dynamic_cast<TCustomEdit*>(w->ctl);
    if (!ed || w->quiet) return;
    const TTextFit fit = FitShown(e->toPlainText(), e->textCursor().position(), ed->MaxLength(), true);
    TakeTyped(
        w, fit,
        [&](int caret) {
          e->setPlainText(Q(fit.text));
          QTextCursor c = e->textCursor();
          c.setPosition(caret);
          e->setTextCursor(c);
        },
        [&] { ed->TextFromFace(MemoLines(fit.text)); });
  });
  return e;
}

QComboBox* NewCombo(FaceWidget* w) {
  auto* cb = new QComboBox(w);
  QObject::connect(cb, &QComboBox::activated, [w](int i) {
    auto* c = dynamic_cast<TComboBox*>(w->ctl);
    if (c && !w->quiet) AtBoundary([&] { c->ChosenByUser(i); });
  });
  QObject::connect(cb, &QComboBox::editTextChanged, [w, cb](const QString& text) {
    auto* c = dynamic_cast<TComboBox*>(w->ctl);
    if (!c || w->quiet) return;
    QLineEdit* e = cb->lineEdit();
    const TTextFit fit = FitShown(text, e ? e->cursorPosition() : static_cast<int>(text.size()), c->MaxLength(), true);
    TakeTyped(
        w, fit,
        [&](int caret) {
          cb->setEditText(Q(fit.text));
          if (e) e->setCursorPosition(caret);
        },
        [&] { c->TextFromFace(fit.text); });
  });
  return cb;
}

QListWidget* NewList(FaceWidget* w) {
  auto* l = new QListWidget(w);
  QObject::connect(l, &QListWidget::currentRowChanged, [w](int row) {
    auto* c = dynamic_cast<TCheckListBox*>(w->ctl);
    if (c && !w->quiet) c->IndexFromFace(row);
  });
  return l;
}

}  // namespace

// A tree widget item that knows its node.
struct FaceTreeItem : QTreeWidgetItem {
  explicit FaceTreeItem(TTreeNode* n) : node(n) {}
  TTreeNode* node;
};

namespace {

QTreeWidget* NewTree(FaceWidget* w) {
  auto* t = new QTreeWidget(w);
  t->setHeaderHidden(true);
  t->setColumnCount(1);
  QObject::connect(t, &QTreeWidget::currentItemChanged, [w](QTreeWidgetItem* cur) {
    auto* tv = dynamic_cast<TTreeView*>(w->ctl);
    if (!tv || w->quiet) return;
    auto* item = static_cast<FaceTreeItem*>(cur);
    AtBoundary([&] { tv->SelectedFromFace(item ? item->node : nullptr); });
  });
  auto expanded = [w](bool v) {
    return [w, v](QTreeWidgetItem* it) {
      if (w->ctl) static_cast<FaceTreeItem*>(it)->node->ExpandedFromFace(v);
    };
  };
  QObject::connect(t, &QTreeWidget::itemExpanded, expanded(true));
  QObject::connect(t, &QTreeWidget::itemCollapsed, expanded(false));
  return t;
}

}  // namespace

QWidget* qtface::NewInner(FaceWidget* w, TFaceKind kind) {
  switch (kind) {
    case TFaceKind::ScrollBar: return NewScrollBar(w);
    case TFaceKind::ProgressBar: {
      auto* bar = new QProgressBar(w);
      bar->setTextVisible(false);
      return bar;
    }
    case TFaceKind::Edit: return NewEdit(w);
    case TFaceKind::Memo: return NewMemo(w);
    case TFaceKind::ComboBox: return NewCombo(w);
    case TFaceKind::ListBox: return NewList(w);
    case TFaceKind::TreeView: return NewTree(w);
    default: return nullptr;
  }
}

FaceTreeItem* FaceTreeInsert(FaceWidget* w, FaceTreeItem* parent, TTreeNode* node, std::string_view text) {
  auto* t = static_cast<QTreeWidget*>(w->inner);
  const Quiet q(w);
  auto* item = new FaceTreeItem(node);
  item->setText(0, Q(text));
  if (parent) parent->addChild(item);
  else t->addTopLevelItem(item);
  return item;
}

void FaceTreeFree(FaceTreeItem* item) {
  if (!item) return;
  QTreeWidget* t = item->treeWidget();
  auto* w = t ? static_cast<FaceWidget*>(t->parentWidget()) : nullptr;
  if (w) ++w->quiet;
  delete item;  // leaves its tree
  if (w) --w->quiet;
}

void FaceTreeSetText(FaceTreeItem* item, std::string_view text) { item->setText(0, Q(text)); }

void FaceTreeSetExpanded(FaceTreeItem* item, bool v) { item->setExpanded(v); }

void FaceTreeSelect(FaceWidget* w, FaceTreeItem* item) {
  auto* t = static_cast<QTreeWidget*>(w->inner);
  const Quiet q(w);
  t->setCurrentItem(item);
  if (!item) t->clearSelection();
}

void FaceTreeApply(FaceWidget* w, bool rootDecorated, int indent, bool, bool border) {
  auto* t = static_cast<QTreeWidget*>(w->inner);
  t->setRootIsDecorated(rootDecorated);
  t->setIndentation(indent);
  t->setFrameShape(border ? QFrame::StyledPanel : QFrame::NoFrame);
}

void FaceEditApply(FaceWidget* w, const FaceEditLook& look) {
  const Quiet q(w);
  if (auto* e = qobject_cast<QLineEdit*>(w->inner)) {
    e->setMaxLength(look.maxLength > 0 ? look.maxLength : 32767);
    e->setReadOnly(look.readOnly);
    e->setEchoMode(look.password ? QLineEdit::Password : QLineEdit::Normal);
    e->setFrame(look.border);
    e->setAlignment(look.alignment == taRightJustify ? Qt::AlignRight
                    : look.alignment == taCenter     ? Qt::AlignHCenter
                                                     : Qt::AlignLeft);
    if (e->inputMask() != Q(look.mask)) e->setInputMask(Q(look.mask));
  } else if (auto* m = qobject_cast<QPlainTextEdit*>(w->inner)) {
    m->setReadOnly(look.readOnly);
    m->setFrameShape(look.border ? QFrame::StyledPanel : QFrame::NoFrame);
    m->setTabChangesFocus(!look.wantTabs);
    // Horizontal scrolling needs unwrapped lines, as in the old library.
    const bool wrap = look.wordWrap && look.scrollBars != ssHorizontal && look.scrollBars != ssBoth;
    m->setLineWrapMode(wrap ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
    const bool h = look.scrollBars == ssHorizontal || look.scrollBars == ssBoth;
    const bool v = look.scrollBars == ssVertical || look.scrollBars == ssBoth;
    m->setHorizontalScrollBarPolicy(h ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    m->setVerticalScrollBarPolicy(v ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
  }
}

void FaceSetText(FaceWidget* w, std::string_view text) {
  const Quiet q(w);
  if (auto* e = qobject_cast<QLineEdit*>(w->inner)) {
    // A text set by the program shows from its start, the caret before it.
    if (Held(e) != Q(text)) {
      e->setText(Q(text));
      e->setCursorPosition(0);
    }
  } else if (auto* m = qobject_cast<QPlainTextEdit*>(w->inner)) {
    if (m->toPlainText() != To(text, true)) m->setPlainText(To(text, true));
  } else if (auto* cb = qobject_cast<QComboBox*>(w->inner)) {
    if (cb->isEditable() && cb->currentText() != Q(text)) cb->setEditText(Q(text));
  }
}

// The text area as QLineEdit lays it out: the style's contents rectangle
// less the text margins and the 2 pixels QLineEdit keeps on either side; the
// text scrolls once it and the caret are wider.
int FaceEditWidthFor(FaceWidget* w, std::string_view text) {
  auto* e = qobject_cast<QLineEdit*>(w->inner);
  if (!e) return 0;
  QStyleOptionFrame opt;
  opt.initFrom(e);
  opt.rect = e->contentsRect();
  opt.lineWidth = e->hasFrame() ? e->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &opt, e) : 0;
  opt.midLineWidth = 0;
  opt.state |= QStyle::State_Sunken;
  const QRect area = e->style()->subElementRect(QStyle::SE_LineEditContents, &opt, e).marginsRemoved(e->textMargins());
  constexpr int kMargin = 2, kCaret = 1;
  const int around = e->width() - area.width() + 2 * kMargin + kCaret;
  return around + e->fontMetrics().horizontalAdvance(Q(text));
}

std::string FaceText(FaceWidget* w) {
  if (auto* e = qobject_cast<QLineEdit*>(w->inner)) return From(Held(e), false);
  if (auto* m = qobject_cast<QPlainTextEdit*>(w->inner)) return From(m->toPlainText(), true);
  if (auto* cb = qobject_cast<QComboBox*>(w->inner)) return From(cb->currentText(), false);
  return {};
}

void FaceEditSelect(FaceWidget* w, int start, int length) {
  if (auto* e = qobject_cast<QLineEdit*>(w->inner)) {
    e->setSelection(start, length);
  } else if (auto* m = qobject_cast<QPlainTextEdit*>(w->inner)) {
    QTextCursor c = m->textCursor();
    c.setPosition(start);
    c.setPosition(start + length, QTextCursor::KeepAnchor);
    m->setTextCursor(c);
  }
}

void FaceEditSelection(FaceWidget* w, int& start, int& length) {
  start = length = 0;
  if (auto* e = qobject_cast<QLineEdit*>(w->inner)) {
    start = e->hasSelectedText() ? e->selectionStart() : e->cursorPosition();
    length = static_cast<int>(e->selectedText().size());
  } else if (auto* m = qobject_cast<QPlainTextEdit*>(w->inner)) {
    const QTextCursor c = m->textCursor();
    start = c.selectionStart();
    length = c.selectionEnd() - c.selectionStart();
  }
}

void FaceEditPaste(FaceWidget* w) {
  if (auto* e = qobject_cast<QLineEdit*>(w->inner)) e->paste();
  else if (auto* m = qobject_cast<QPlainTextEdit*>(w->inner)) m->paste();
}

void FaceComboApply(FaceWidget* w, const std::vector<std::string>& items, int itemIndex, bool editable,
                    int dropDownCount, int maxLength) {
  auto* cb = qobject_cast<QComboBox*>(w->inner);
  if (!cb) return;
  const Quiet q(w);
  QStringList list;
  for (const std::string& s : items) list << Q(s);
  bool same = cb->count() == list.size();
  for (int i = 0; same && i < cb->count(); ++i) same = cb->itemText(i) == list[i];
  if (!same) {
    cb->clear();
    cb->addItems(list);
  }
  if (cb->isEditable() != editable) {
    cb->setEditable(editable);
    if (editable) {
      w->Wrap(cb->lineEdit());
      cb->setInsertPolicy(QComboBox::NoInsert);
    }
  }
  if (editable) cb->lineEdit()->setMaxLength(maxLength > 0 ? maxLength : 32767);
  cb->setMaxVisibleItems(dropDownCount);
  cb->setCurrentIndex(itemIndex);
}

void FaceListApply(FaceWidget* w, const std::vector<std::string>& items, const std::vector<std::uint8_t>& states,
                   int itemIndex, bool border) {
  auto* l = qobject_cast<QListWidget*>(w->inner);
  if (!l) return;
  const Quiet q(w);
  l->setFrameShape(border ? QFrame::StyledPanel : QFrame::NoFrame);
  while (l->count() > static_cast<int>(items.size())) delete l->takeItem(l->count() - 1);
  for (int i = 0; i < static_cast<int>(items.size()); ++i) {
    QListWidgetItem* it = i < l->count() ? l->item(i) : new QListWidgetItem(l);
    it->setText(Q(items[i]));
    const std::uint8_t st = states[i];
    // The user's checks come through the control, never straight from Qt.
    it->setFlags((st & 4) ? Qt::ItemIsSelectable : Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    it->setCheckState((st & 3) == cbChecked ? Qt::Checked : (st & 3) == cbGrayed ? Qt::PartiallyChecked : Qt::Unchecked);
  }
  l->setCurrentRow(itemIndex);
}

int FaceListItemAt(FaceWidget* w, int x, int y, bool& onCheck) {
  onCheck = false;
  auto* l = qobject_cast<QListWidget*>(w->inner);
  if (!l) return -1;
  const QPoint p = l->viewport()->mapFrom(w, QPoint(x, y));
  QListWidgetItem* it = l->itemAt(p);
  if (!it) return -1;
  const QRect r = l->visualItemRect(it);
  // The square and its margins open the item's row.
  onCheck = p.x() - r.left() < l->style()->pixelMetric(QStyle::PM_IndicatorWidth) + 6;
  return l->row(it);
}

void FaceScrollBarSet(FaceWidget* w, bool vertical, int min, int max, int position, int page, int small,
                      int large) {
  auto* bar = static_cast<QScrollBar*>(w->inner);
  const QSignalBlocker quiet(bar);
  bar->setOrientation(vertical ? Qt::Vertical : Qt::Horizontal);
  // Our Max is the range's end; Qt's maximum is the last position a page may
  // start at, reckoned in 64 bits since both ends may be any integer.
  const std::int64_t last = std::int64_t{max} - std::max(page, 1) + 1;
  bar->setRange(min, static_cast<int>(std::max<std::int64_t>(min, last)));
  bar->setPageStep(page > 0 ? page : large);
  bar->setSingleStep(small);
  bar->setValue(position);
}

void FaceProgressSet(FaceWidget* w, bool vertical, int min, int max, int position) {
  auto* bar = static_cast<QProgressBar*>(w->inner);
  bar->setOrientation(vertical ? Qt::Vertical : Qt::Horizontal);
  bar->setRange(min, std::max(min, max));
  bar->setValue(std::clamp(position, min, std::max(min, max)));
}
