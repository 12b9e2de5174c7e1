// Menus: items, pop-up menus and a form's main menu.
//
// Our items hold every property; the Qt side of a menu is rebuilt from them
// once after any number of changes: a pop-up menu just before it shows, a
// menu bar or an open pop-up at the next pass of the loop. A Qt action left
// over from before a change reads its item through a guarded link, so it
// never reaches a freed item. An item frees its sub-items; an item freed
// early leaves its parent item.
//
//   auto* pm = new TPopupMenu(form);
//   auto* it = new TMenuItem(form);
//   it->SetCaption("(пусто)"_w); it->SetEnabled(false);
//   pm->Items()->Add(it);
//   panel->SetPopupMenu(pm);       // a right click on the panel pops it up
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/vcl/forms.h"

class TMenu;
struct FaceMenu;  // the Qt side of a menu; defined by the Qt face

// One item of a menu: caption, shortcut, check mark, click handler and sub-items.
class TMenuItem : public TComponent {
 public:
  explicit TMenuItem(TComponent* owner);
  ~TMenuItem() override;

  const std::string& Caption() const { return caption_; }
  void SetCaption(std::string_view c);
  // An item whose caption is "-" is shown as a separator line.
  bool IsLine() const { return caption_ == "-"; }
  bool Enabled() const { return enabled_; }
  void SetEnabled(bool v);
  bool Visible() const { return visible_; }
  void SetVisible(bool v);
  bool Checked() const { return checked_; }
  void SetChecked(bool v);
  // A name of the caller's that several items may share, unlike the
  // component's name; stored only.
  std::string MenuName;
  // The item starts a new column of its menu (read when the menu is rebuilt,
  // as adding the item does).
  bool Break = false;

  // Appends an item (taking it from its old parent item).
  void Add(TMenuItem* item);
  void Remove(TMenuItem* item);
  int Count() const { return static_cast<int>(items_.size()); }
  TMenuItem* Items(int i) const { return items_[i]; }
  TMenuItem* Parent() const { return parent_; }
  // The menu whose tree holds the item; null when none.
  TMenu* Menu() const;

  std::function<void(TMenuItem*)> OnClick;
  virtual void Click();

 private:
  friend class TMenu;
  void Changed();

  std::string caption_;
  bool enabled_ = true, visible_ = true, checked_ = false;
  TMenuItem* parent_ = nullptr;
  TMenu* menu_ = nullptr;  // set on a menu's root item
  std::vector<TMenuItem*> items_;
};

// Picks the item from its form's menu bar, or from its pop-up menu while that
// is shown, with the mouse, as a user does: a click on each parent item opens
// its menu, and the click on the item raises its OnClick from Qt's own
// handler; for tests. False when the menu is not shown, the item has
// sub-items, or an item on the way is hidden, disabled or off the screen,
// where no mouse reaches it.
bool SimulateMenuClick(TMenuItem* item);
// Opens an item's sub-items the same way, and leaves them open; for tests.
bool SimulateMenuOpen(TMenuItem* item);
// Where a shown item lies on the screen; all zero when it is not shown. For tests.
TRect MenuItemScreenRect(TMenuItem* item);
// How a shown item's text shows, as the menu's paint draws it: the text (cut
// with an ellipsis where the menu cuts it), how far right of the item's left
// edge it reaches, and the item's width; all empty when it is not shown. For
// tests.
struct TMenuItemText {
  std::string text;
  int need = 0, width = 0;
};
TMenuItemText MenuItemShownText(TMenuItem* item);

// A menu: the root item and the window it belongs to.
class TMenu : public TComponent {
 public:
  ~TMenu() override;
  // The root item, owned by the menu; its sub-items are the menu's items.
  TMenuItem* Items() const { return items_; }
  FaceMenu* Face() const { return face_; }
  // The items changed: the Qt side is rebuilt later, once for many changes.
  void Changed();
  // Rebuilds the Qt side now if the items changed since its last build.
  void Update();

 protected:
  TMenu(TComponent* owner, bool bar);
  // After each rebuild of the Qt side.
  virtual void Rebuilt() {}

 private:
  TMenuItem* items_;
  FaceMenu* face_;
};

// Where a pop-up menu opens relative to the point it is given.
enum TPopupAlignment : std::uint8_t { paLeft, paRight, paCenter };

// A menu that pops up at a point, by itself on a right click when AutoPopup is set.
class TPopupMenu : public TMenu {
 public:
  explicit TPopupMenu(TComponent* owner) : TMenu(owner, false) {}
  bool AutoPopup = true;
  TPopupAlignment Alignment = paLeft;
  // The control whose right click popped the menu up last.
  TControl* PopupComponent() const { return popupComponent_.get(); }
  void SetPopupComponent(TControl* c) { popupComponent_ = c; }
  std::function<void(TPopupMenu*)> OnPopup;
  // Raises OnPopup, then shows the menu with its left edge (paLeft), right
  // edge or centre at the screen point x, y. Returns at once.
  virtual void Popup(int x, int y);

 private:
  TGuarded<TControl> popupComponent_;
};

// A form's menu bar (TForm::SetMenu); its height counts in the form's borders.
class TMainMenu : public TMenu {
 public:
  explicit TMainMenu(TComponent* owner) : TMenu(owner, true) {}
  ~TMainMenu() override;

 protected:
  void Rebuilt() override;  // the form's borders follow the bar

 private:
  friend class TForm;
  TGuarded<TForm> form_;  // the form showing the bar
};
