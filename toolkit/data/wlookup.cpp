// The lookup edit: its two buttons made with the first parent, following the
// edit, the default click, scaling and its table.
#include "toolkit/data/wlookup.h"

#include <vector>

#include "toolkit/core/wform.h"

namespace {

using Row = TPropDesc<TWEdit>;

// TWEdit's rows up to 69 plus the two nested buttons, built once on first use. The static vector
// must outlive the span PropTable returns. The casts hold only for a TWGuider, so these rows must
// not be applied to a plain TWEdit.
const std::vector<Row>& GuiderRows() {
  static const std::vector<Row> rows = TWEdit::RowsUpTo(
      69, {{.num = 70, .name = "SelectButton", .code = pcObject, .saved = true, .nested = &TEdButton::OpsG,
            .obj = [](TWEdit& e) -> void* { return static_cast<TWGuider&>(e).SelectButton(); }},
           {.num = 71, .name = "CancelButton", .code = pcObject, .saved = true, .nested = &TEdButton::OpsG,
            .obj = [](TWEdit& e) -> void* { return static_cast<TWGuider&>(e).CancelButton(); }}});
  return rows;
}

}  // namespace

TWGuider* TWGuider::CreateX(std::string_view name, TComponent* owner, TWinControl* parent, std::string_view caption,
                            std::string_view hint) {
  auto* g = new TWGuider(owner);
  g->InitX(name, parent, caption, hint);
  return g;
}

// The buttons are made once, at the first non-null parent, and only moved to the new one after
// that. Their names come from Name(), so the edit must be named before it gets a parent. A null
// parent leaves the buttons where they were.
void TWGuider::SetParent(TWinControl* p) {
  TWEdit::SetParent(p);
  if (!p) return;
  // Until the window gives the buttons their clicks, both only name the edit.
  const auto tell = [this](TControl*) {
    if (FFrm) FFrm->MassInformX("call select for " + Name() + " ...", "");
  };
  if (!FButton) {
    FButton = TGButton::CreateX(Name() + "_FBut", this, Owner(), p);
    FButton->OnClick = tell;
  }
  FButton->SetParent(p);
  if (!FButCan) {
    FButCan = TGButton::CreateX(Name() + "_FButCan", this, Owner(), p);
    FButCan->SetCaption("-");
    FButCan->OnClick = tell;
  }
  FButCan->SetParent(p);
}

// An edit at 100 and 120 wide puts the select button at 220; if that is 24 wide, the clear button
// goes to 244. Does nothing until both exist.
void TWGuider::PlaceButtons() {
  if (!FButton || !FButCan) return;
  FButton->SetLeft(Left() + Width());
  FButCan->SetLeft(FButton->Left() + FButton->Width());
}

void TWGuider::TopChanged(int v) {
  if (FButton) FButton->SetTop(v);
  if (FButCan) FButCan->SetTop(v);
}

void TWGuider::LeftChanged(int) { PlaceButtons(); }

void TWGuider::WidthDragged() { PlaceButtons(); }

// Like the setters below, it may run before the first parent has made the buttons, hence the null
// tests.
void TWGuider::SetVisible(bool v) {
  TWEdit::SetVisible(v);
  if (FButton) FButton->SetVisibleE(v);
  if (FButCan) FButCan->SetVisibleE(v);
}

void TWGuider::SetEnabled(bool v) {
  TWEdit::SetEnabled(v);
  if (FButton) FButton->SetEnabled(v);
  if (FButCan) FButCan->SetEnabled(v);
}

void TWGuider::SetHeight(int v) {
  TWEdit::SetHeight(v);
  if (FButton) FButton->SetHeight(v);
  if (FButCan) FButCan->SetHeight(v);
}

// Reads ReadOnly() back after the base call, so the buttons follow the state the edit really took.
void TWGuider::SetReadOnly(bool v) {
  TWEdit::SetReadOnly(v);
  if (FButton) FButton->SetEnabled(!ReadOnly());
  if (FButCan) FButCan->SetEnabled(!ReadOnly());
}

void TWGuider::SetAnchors(TAnchors a) {
  TWEdit::SetAnchors(a);
  if (FButton) FButton->SetAnchors(a);
  if (FButCan) FButCan->SetAnchors(a);
}

// The order matters: the select button is scaled first, and its new width is handed to the clear
// button before that one scales.
void TWGuider::Masht(TMashtMode mode) {
  TWEdit::Masht(mode);
  if (!FButton || !FButCan) return;
  FButton->Masht(mode);
  FButCan->FAWidth = FButton->Width();
  FButCan->Masht(mode);
}

std::span<const TPropDesc<TWEdit>> TWGuider::PropTable() const { return GuiderRows(); }

void TWGuider::RegClassQYFRE(QYFRE* m, bool flag) { ::RegClassQYFRE<TWEdit>(GuiderRows(), "TWGUIDER", m, flag); }

// The edit's left is set again last, once both buttons are loaded, as the clear button's place
// depends on the select button's width.
void TWGuider::AfterLoad() {
  TWEdit::AfterLoad();
  if (FButton) FButton->AfterLoad();
  if (FButCan) FButCan->AfterLoad();
  SetLeft(Left());
}
