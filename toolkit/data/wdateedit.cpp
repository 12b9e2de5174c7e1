// The date edit: mask, calendar button and calendar, typed and picked dates,
// the refusal hint, its tables; and the date-interval edit built on it.
#include "toolkit/data/wdateedit.h"

#include <cstring>
#include <vector>

#include "foundation/cp1251.h"
#include "platform/vcl/comctrls.h"
#include "platform/vcl/forms.h"
#include "toolkit/core/drawtext.h"
#include "toolkit/core/keycodes.h"
#include "toolkit/core/wform.h"
#include "toolkit/core/wlabel.h"

namespace {

using Row = TPropDesc<TWEdit>;
// The row number is a parameter because the two tables place the button differently: 65 here
// follows the edit's rows up to 64, while the interval keeps TWEdit's 65 to 67 and uses 70. The
// downcast holds only for tables applied to a TWDateEdit.
Row ButtonRow(std::uint8_t num) {
  return {.num = num, .name = "CalendarButton", .code = pcObject, .saved = true, .nested = &TEdButton::OpsC,
          .obj = [](TWEdit& e) -> void* { return static_cast<TWDateEdit&>(e).CalendarButton(); }};
}

// Built on the first call and kept for the whole run, so the span that PropTable() returns stays
// valid.
const std::vector<Row>& DateRows() {
  static const std::vector<Row> rows = TWEdit::RowsUpTo(64, {ButtonRow(65)});
  return rows;
}

const std::vector<Row>& IntervalRows() {
  static const std::vector<Row> rows = TWEdit::RowsUpTo(
      67, {ButtonRow(70),
           {.num = 71, .name = "RDate", .code = pcObject, .saved = true, .nested = &TWDateEdit::Ops,
            .obj = [](TWEdit& e) -> void* { return static_cast<TWDateIntervalEdit&>(e).RDate(); }}});
  return rows;
}

// Day, month and year lie in that order, so on a little-endian machine the year fills the high
// half: 05.03.2021 becomes 0x07E50305. Integer order is therefore calendar order, and an empty
// date gives 0.
std::int32_t DateKey(const BZDATEL& d) {
  std::int32_t v;
  std::memcpy(&v, &d, sizeof v);
  return v;
}

// The top-left corner of c in the client area of top (an ancestor).
void OffsetIn(const TControl* c, const TWinControl* top, int& x, int& y) {
  x = c->Left();
  y = c->Top();
  // Adds each container's offset until top is reached: an edit at (100, 10) on a panel at (20, 30)
  // of the form gives (120, 40).
  for (const TWinControl* p = c->Parent(); p && p != top; p = p->Parent()) {
    x += p->Left();
    y += p->Top();
  }
}

}  // namespace

int CmpDatel(const BZDATEL& a, const BZDATEL& b) {
  const std::int32_t x = DateKey(a), y = DateKey(b);
  return x < y ? -1 : x > y ? 1 : 0;
}

// The objects arrive as void*, so they must have been converted from a TWDateEdit*, as the RDate
// row does; the casts back adjust nothing. const_cast is needed because the callbacks take const
// objects and the methods are not const.
const TNestedOps TWDateEdit::Ops = {
    "TWDateEdit",
    [](void* o, TPropStream& s) { static_cast<TWDateEdit*>(o)->LoadPropsIn(s); },
    [](const void* o, TPropStream& s) { const_cast<TWDateEdit*>(static_cast<const TWDateEdit*>(o))->FixSettingsIn(s); },
    [](const void* o, TPropStream& s) {
      return const_cast<TWDateEdit*>(static_cast<const TWDateEdit*>(o))->NewSettingsIn(s);
    },
    [](const void* o, TPropStream& s, TSettsOut& out, std::string_view name) {
      const_cast<TWDateEdit*>(static_cast<const TWDateEdit*>(o))->TransSettsIn(s, out, name);
    },
    [](void* o, const TQYAVCL* v) { static_cast<TWDateEdit*>(o)->ForwSettsIn(v); },
    TWDateEdit::RegClassQYFRE,
};

// ---- creation

TWDateEdit::~TWDateEdit() {
  // The form owns the hint, so without this it would stay on the form after the edit is gone.
  if (TWRefusalHint* h = FHie.get()) delete h;
}

TWDateEdit* TWDateEdit::CreateX(std::string_view name, TComponent* owner, TWinControl* parent,
                                std::string_view caption, std::string_view hint) {
  auto* d = new TWDateEdit(owner);
  d->InitDate(name, parent, caption, hint);
  return d;
}

void TWDateEdit::InitDate(std::string_view name, TWinControl* parent, std::string_view caption,
                          std::string_view hint) {
  InitX(name, parent, caption, hint);
  // The fields are set directly, so that the mask is built once, after both; SetLetters and
  // SetDecimals would each rebuild it.
  FWidthType = wtmTxt;
  FLen = 8;
  Fdcl = 8;
  BuildMask();
}

void TWDateEdit::SetParent(TWinControl* p) {
  TWEdit::SetParent(p);
  if (!p) return;
  FCalParent = p;
  // Climbs to the nearest tab sheet or window; if the chain ends without one, the direct parent
  // serves.
  while (FCalParent && !dynamic_cast<TTabSheet*>(FCalParent) && !dynamic_cast<TWForm*>(FCalParent))
    FCalParent = FCalParent->Parent();
  if (!FCalParent) FCalParent = p;
  // The button and calendar are made at the first real parent; later calls only move the same two
  // along with the edit.
  if (!FCalBut) {
    FCalBut = TCButton::CreateX(Name() + "_FCalBut", this, Owner(), p);
    FCalBut->OnClick = [this](TControl*) { OpenCalendar(); };
    FCal = TWMonthCalendar::CreateX(Name() + "_FCal", this, Owner(), FCalParent);
    FCal->SetVisible(false);
    FCal->OnPick = [this](bool dbl) { TakeDate(dbl); };
  }
  FCalBut->SetParent(p);
  FCal->SetParent(FCalParent);
}

void TWDateEdit::BuildMask() {
  const bool bound = Ffld && Ffbt == fbtDate;
  // The date is read before the mask changes and written back afterwards, so whatever the change
  // does to the text, the bound field ends with the same date.
  const BZDATEL keep = Value();
  FWidthText = FLen == 10 ? "00.00.0000" : "00.00.00";
  SetEditMask(FLen == 10 ? "cc\\.cc\\.cccc;1; " : "cc\\.cc\\.cc;1; ");
  if (bound) SetValue(keep);
}

// ---- the value

BZDATEL TWDateEdit::Value() const {
  BZDATEL d{};
  if (Ffld && Ffbt == fbtDate) std::memcpy(&d, Ffld, sizeof d);
  return d;
}

void TWDateEdit::SetValue(const BZDATEL& d) {
  if (Ffld && Ffbt == fbtDate) std::memcpy(Ffld, &d, sizeof d);
}

bool TWDateEdit::CheckAgainst(const BZDATEL& other, bool otherIsEnd) {
  BZDATEL d;
  int err = 0;
  StrToDatX(Text(), d, err);
  std::string message;
  if (err > 0) {
    message = "Ошибка ввода"_w;
  } else {
    // Equal dates pass on both sides. An empty typed date has key 0, so the start part accepts it,
    // while the end part refuses it once the start is set.
    const int c = CmpDatel(d, other);
    if (otherIsEnd ? c <= 0 : c >= 0) return true;
    message = "нельзя ввести "_w + DatelToStr(d, 8, 0) + (otherIsEnd ? " (оно больше "_w : " (оно меньше "_w) +
              DatelToStr(other, 8, 0) + ")";
  }
  ShowRefusal(message);
  return false;
}

void TWDateEdit::ValueChanged(TControl* sender) {
  if (!Ffld) return;
  if (Ffbt != fbtDate || !FIntv || DateKey(FIntv->Value()) == 0) {
    TWEdit::ValueChanged(sender);
    return;
  }
  // Returning before the base handler is what keeps a refused date out of the field; the typed
  // text stays until the edit is left.
  if (!CheckAgainst(FIntv->Value(), false)) return;
  HideRefusal();
  TWEdit::ValueChanged(sender);
}

// ---- the refusal hint

void TWDateEdit::ShowRefusal(std::string_view message) {
  // Without a form no hint can show, but CheckAgainst still returns false and the date is still
  // refused.
  if (!FFrm) return;
  if (!FHie) {
    auto* h = new TWRefusalHint(FFrm);
    h->SetParent(FFrm);
    FHie = h;
  }
  int x = 0, y = 0;
  OffsetIn(this, FFrm, x, y);
  // Value() still gives the old date here, because the check runs before anything is stored.
  const std::string text = std::string(message) + "\r\n" + "осталось значение: "_w + DatelToStr(Value(), 8, 0);
  FHie->ShowAt(text, x, y + Height(), Screen ? Screen->Width() : 1 << 16);
}

void TWDateEdit::HideRefusal() {
  if (TWRefusalHint* h = FHie.get()) h->SetVisible(false);
}

std::string TWDateEdit::RefusalText() const {
  const TWRefusalHint* h = FHie.get();
  return h && h->Visible() ? h->Text() : std::string();
}

// ---- the calendar

void TWDateEdit::OpenCalendar() {
  if (!FCal) return;
  // Detaching and attaching again makes the calendar the last child of its parent, which puts it
  // in front of its siblings.
  FCal->SetParent(nullptr);
  FCal->SetParent(FCalParent);
  PlaceCalendar();
  const BZDATEL d = Value();
  if (DateKey(d) != 0) FCal->SetDate(d);
  // Moving the focus makes this edit run DoExit, which would hide the calendar just shown; the
  // flag holds that off.
  FOpening = true;
  FCal->SetVisible(true);
  FCal->SetFocus();
  FOpening = false;
}

void TWDateEdit::PlaceCalendar() {
  int x = 0, y = 0;
  OffsetIn(this, FCalParent, x, y);
  int left = x, top = y + Height();
  if (left + FCal->Width() > FCalParent->ClientWidth()) left = FCalParent->ClientWidth() - FCal->Width();
  // If there is no room below, the calendar's bottom goes to the edit's top: with the edit at 360
  // and a calendar 160 high, top is 200. A negative result becomes 0.
  if (top + FCal->Height() > FCalParent->ClientHeight()) top = y - FCal->Height();
  if (top < 0) top = 0;
  FCal->SetBounds(left, top, FCal->Width(), FCal->Height());
}

void TWDateEdit::TakeDate(bool dbl) {
  if (!Ffld || Ffbt != fbtDate) return;
  const BZDATEL d = FCal->Date();
  // FIntv is set only in an interval's end part, and an empty start sets no limit. A refused pick
  // shows no hint; RegenSelf just displays the stored date again.
  const bool before = FIntv && DateKey(FIntv->Value()) != 0 && CmpDatel(FIntv->Value(), d) > 0;
  if (!before) {
    SetValue(d);
    // SetValue leaves the key copy alone, so it is updated here.
    if (FfldK) std::memcpy(FfldK, &d, sizeof d);
  }
  RegenSelf();
  // The qualified call skips this class's DoExit, which would close the calendar; a single click
  // must leave it open.
  TWinControl::DoExit();
  if (dbl) FCal->SetVisible(false);
}

// ---- slots and setters

void TWDateEdit::SetLetters(std::int32_t n) {
  TWEdit::SetLetters(n);
  BuildMask();
}

void TWDateEdit::SetDecimals(std::int32_t n) {
  TWEdit::SetDecimals(n);
  BuildMask();
}

void TWDateEdit::TopChanged(int v) {
  if (FCalBut) FCalBut->SetTop(v);
}

void TWDateEdit::LeftChanged(int v) {
  if (FCalBut) FCalBut->SetLeft(v + Width());
}

void TWDateEdit::WidthDragged() {
  if (FCalBut) FCalBut->SetLeft(Left() + Width());
}

void TWDateEdit::SetVisible(bool v) {
  TWEdit::SetVisible(v);
  if (FCalBut) FCalBut->SetVisibleE(v);
}

void TWDateEdit::SetEnabled(bool v) {
  TWEdit::SetEnabled(v);
  if (FCalBut) FCalBut->SetEnabled(v);
}

void TWDateEdit::SetHeight(int v) {
  TWEdit::SetHeight(v);
  if (FCalBut) FCalBut->SetHeight(v);
}

void TWDateEdit::SetReadOnly(bool v) {
  TWEdit::SetReadOnly(v);
  // Reads the state back after the base setter instead of trusting v.
  if (FCalBut) FCalBut->SetEnabled(!ReadOnly());
}

void TWDateEdit::SetAnchors(TAnchors a) {
  TWEdit::SetAnchors(a);
  if (FCalBut) FCalBut->SetAnchors(a);
}

void TWDateEdit::KeyPress(char& ch) {
  TWEdit::KeyPress(ch);
  // 27 is Escape. The base handler runs first and may change ch, so the test sees what it left.
  if (FCal && KeybCodeCh(static_cast<std::uint8_t>(ch)) == 27) FCal->SetVisible(false);
}

void TWDateEdit::DoExit() {
  // The calendar that is being opened takes the focus: it stays.
  if (FCal && !FOpening) FCal->SetVisible(false);
  if (FHie) {
    HideRefusal();
    // Replaces the refused text with the stored date.
    RegenSelf();
  }
  TWEdit::DoExit();
}

void TWDateEdit::Masht(TMashtMode mode) {
  TWEdit::Masht(mode);
  if (FCalBut) FCalBut->Masht(mode);
  // Runs after the base scaling because it needs the label's new place. With the end label at 300,
  // a gap of 20, a start part 70 wide and a button of 17, the start goes to 193.
  if (FIntv && FRightMost > 0 && Comment())
    FIntv->SetLeft(Comment()->Left() - FRightMost - FIntv->Width() - FIntv->CalendarButton()->Width());
}

// ---- protocol

std::span<const TPropDesc<TWEdit>> TWDateEdit::PropTable() const { return DateRows(); }

// The leading :: is needed because the member's own name hides the free template.
void TWDateEdit::RegClassQYFRE(QYFRE* m, bool flag) { ::RegClassQYFRE<TWEdit>(DateRows(), "TWDATEEDIT", m, flag); }

void TWDateEdit::AfterLoad() {
  TWEdit::AfterLoad();
  if (FCalBut) FCalBut->AfterLoad();
}

void TWDateEdit::FixSettings() {
  // An inline end part is saved through the interval's RDate row; saving it here as well would
  // keep its settings twice.
  if (!FInline) TWEdit::FixSettings();
}

bool TWDateEdit::NewSettings() { return !FInline && TWEdit::NewSettings(); }

void TWDateEdit::TransSetts() {
  if (!FInline) TWEdit::TransSetts();
}

void TWDateEdit::ForwSettsEnd() {
  if (FCalBut) FCalBut->SetLeft(Left() + Width());
}

// ---- the interval

TWDateIntervalEdit* TWDateIntervalEdit::CreateX(std::string_view name, TComponent* owner, TWinControl* parent,
                                                std::string_view caption, std::string_view hint) {
  auto* s = new TWDateIntervalEdit(owner);
  s->InitDate(name, parent, caption, hint);
  if (caption.empty()) {
    s->SetCaption("начало"_w);
    s->SetLeft(s->LabLen() + 5);
    s->Comment()->SetLeft(s->Left() - s->Comment()->Width() - 5);
  }
  TWDateEdit* r = TWDateEdit::CreateX(std::string(name) + "_RIGHT", owner, parent, caption, hint);
  // The interval's other methods use FRDate without a null check, so an interval must be created
  // through CreateX.
  s->FRDate = r;
  r->FIntv = s;
  r->SetCaption("конец"_w);
  r->FInline = true;
  r->SetTop(s->Top());
  r->SetLeft(s->Left() + s->Width() + r->Comment()->Width() + 10);
  r->Comment()->SetLeft(r->Left() - r->Comment()->Width() - 5);
  return s;
}

void TWDateIntervalEdit::ValueChanged(TControl* sender) {
  if (!Ffld) return;
  if (Ffbt != fbtDate || DateKey(FRDate->Value()) == 0) {
    TWDateEdit::ValueChanged(sender);
    return;
  }
  if (!CheckAgainst(FRDate->Value(), true)) return;
  HideRefusal();
  // The start part has no FIntv, so the base version goes straight on to TWEdit's handler.
  TWDateEdit::ValueChanged(sender);
}

void TWDateIntervalEdit::DragStarted(int x, int y) {
  FRDate->FMov.x = x;
  FRDate->FMov.y = y;
}

void TWDateIntervalEdit::DragMoved(int x, int y) {
  // Moves the end part by the distance from the grab point: grabbed at x 10 and now at 15, it
  // shifts by 5.
  FRDate->SetLeft(FRDate->Left() + x - FRDate->FMov.x);
  FRDate->SetTop(FRDate->Top() + y - FRDate->FMov.y);
}

void TWDateIntervalEdit::Masht(TMashtMode mode) {
  const TWLabel* rl = FRDate->Comment();
  int g = 0;
  // The gap counts only when the end label lies wholly left of its edit. With the start at 60, 70
  // wide, a button of 17 and the label at 210, g is 63.
  if (rl && FRDate->FZLeft - (rl->FZLeft + rl->FZWidth) > 0)
    g = rl->FZLeft - (FZLeft + FZWidth + (FCalBut ? FCalBut->FZWidth : 0));
  TWDateEdit::Masht(mode);
  if (g <= 0 || !FFrm) return;
  const int scaled = MashtInt(g, FFrm->Fkw);
  // Right-anchored rows are laid out from the end part, which then places the start in its own
  // Masht; otherwise the start's scaled right edge fixes where the end part begins.
  if (Anchors() & akRight) FRDate->FRightMost = scaled;
  else FRDate->FLeftMost = Left() + Width() + (FCalBut ? FCalBut->Width() : 0) + scaled;
}

std::span<const TPropDesc<TWEdit>> TWDateIntervalEdit::PropTable() const { return IntervalRows(); }

void TWDateIntervalEdit::RegClassQYFRE(QYFRE* m, bool flag) {
  ::RegClassQYFRE<TWEdit>(IntervalRows(), "TWDATEINTERVALEDIT", m, flag);
}

void TWDateIntervalEdit::ForwSettsEnd() {
  TWDateEdit::ForwSettsEnd();
  // The end part's button must also be realigned once the nested settings have set its place and
  // width.
  FRDate->ForwSettsEnd();
}
