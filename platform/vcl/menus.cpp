// Menu items, pop-up menus and main menus: the object model.
#include "platform/vcl/menus.h"

#include "foundation/newest.h"
#include "platform/vcl/face.h"

// ---- TMenuItem

TMenuItem::TMenuItem(TComponent* owner) : TComponent(owner) {}

// Each sub-item's destructor takes it out of items_ through Remove, which is what ends the loop.
TMenuItem::~TMenuItem() {
  while (!items_.empty()) delete items_.back();
  if (parent_) parent_->Remove(this);
}

void TMenuItem::SetCaption(std::string_view c) {
  caption_ = c;
  Changed();
}

void TMenuItem::SetEnabled(bool v) {
  enabled_ = v;
  Changed();
}

void TMenuItem::SetVisible(bool v) {
  visible_ = v;
  Changed();
}

void TMenuItem::SetChecked(bool v) {
  checked_ = v;
  Changed();
}

void TMenuItem::Add(TMenuItem* item) {
  // Re-adding an item to the same parent therefore moves it to the end instead of listing it
  // twice.
  if (item->parent_) item->parent_->Remove(item);
  item->parent_ = this;
  items_.push_back(item);
  Changed();
}

void TMenuItem::Remove(TMenuItem* item) {
  if (!EraseNewest(items_, item)) return;
  item->parent_ = nullptr;
  Changed();
}

TMenu* TMenuItem::Menu() const {
  const TMenuItem* i = this;
  while (i->parent_) i = i->parent_;
  // Only a root item has menu_ set, so a detached tree gives null and its changes notify nobody.
  return i->menu_;
}

void TMenuItem::Click() {
  if (OnClick) OnClick(this);
}

void TMenuItem::Changed() {
  TMenu* m = Menu();
  if (m && !m->Destroying()) m->Changed();
}

// ---- TMenu

TMenu::TMenu(TComponent* owner, bool bar)
    : TComponent(owner), items_(new TMenuItem(this)), face_(FaceMenuNew(this, bar)) {
  items_->menu_ = this;
}

TMenu::~TMenu() {
  // With this link cleared, Menu() is null for the whole tree, so Changed does nothing during the
  // deletes.
  items_->menu_ = nullptr;  // the items go without rebuilding the Qt side
  delete items_;
  FaceMenuFree(face_);
}

void TMenu::Changed() { FaceMenuChanged(face_); }

void TMenu::Update() {
  if (FaceMenuBuild(face_, items_)) Rebuilt();
}

// ---- TPopupMenu

void TPopupMenu::Popup(int x, int y) {
  // Runs before Update so that items the handler changes are in the menu shown.
  if (OnPopup) OnPopup(this);
  Update();
  FaceMenuPopup(Face(), x, y, Alignment);
}

// ---- TMainMenu

TMainMenu::~TMainMenu() {
  // Done here because the base destructor frees the face the form's bar still uses.
  if (TForm* f = form_.get()) f->SetMenu(nullptr);
}

void TMainMenu::Rebuilt() {
  if (TForm* f = form_.get()) f->MenuChanged();
}

// ---- the menus of controls and forms

void TControl::SetPopupMenu(TPopupMenu* m) { popupMenu_ = m; }

void TControl::ContextPopup(int x, int y) {
  for (TControl* c = this; c; c = c->Parent()) {
    TPopupMenu* m = c->PopupMenu();
    if (!m) continue;
    // The nearest menu decides: with AutoPopup off, the parents' menus are not tried.
    if (!m->AutoPopup) return;
    m->SetPopupComponent(this);
    int sx = x, sy = y;
    // x and y count from the clicked control, not from the parent that holds the menu.
    FaceToScreen(Face(), sx, sy);
    m->Popup(sx, sy);
    return;
  }
}

void TForm::SetMenu(TMainMenu* m) {
  if (TMainMenu* old = menu_.get()) old->form_ = nullptr;
  menu_ = m;
  if (m) {
    // A menu serves one form. The other form's SetMenu clears m->form_, so the new link is set
    // after it.
    if (TForm* other = m->form_.get(); other && other != this) other->SetMenu(nullptr);
    m->form_ = this;
    m->Update();
  }
  FaceSetMenuBar(Face(), m ? m->Face() : nullptr);
  UpdateBorders();
}

void TForm::MenuChanged() { UpdateBorders(); }
