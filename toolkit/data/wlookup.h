// The lookup edit (TWGuider): a bound edit with a select button "G"
// (SelectButton, "<name>_FBut") and a clear button "-" (CancelButton,
// "<name>_FButCan") on its right, in that order, as high as the edit.
//
//   auto* g = TWGuider::CreateX("CLIENT", form, form, "Клиент"_w, "");
//   g->SelectButton()->OnClick = [](TControl*) { ... pick a value ... };
//   g->CancelButton()->OnClick = [](TControl*) { ... clear it ... };
//
// The edit only carries the buttons: it places, sizes, scales, shows, enables
// and anchors them with itself (ReadOnly disables them; the later of Enabled
// and ReadOnly decides), and keeps their settings inside its own. What the
// buttons do is the window's; until it says, both show an information box
// naming the edit.
//
// Properties ("TWGUIDER"): TWEdit's 2 to 69 (Height saved), 70 SelectButton,
// 71 CancelButton (nested "TGBUTTON").
#pragma once

#include <span>
#include <string_view>

#include "toolkit/data/wcbutton.h"
#include "toolkit/data/wedit.h"

// An edit whose value is picked from a guide window.
class TWGuider : public TWEdit {
 public:
  static constexpr std::string_view kClassName = "TWGuider";
  explicit TWGuider(TComponent* owner) : TWEdit(owner) {}
  static TWGuider* CreateX(std::string_view name, TComponent* owner, TWinControl* parent, std::string_view caption,
                           std::string_view hint);

  TGButton* SelectButton() const { return FButton; }
  TGButton* CancelButton() const { return FButCan; }

  // ---- slots and setters that carry the buttons along
  void TopChanged(int v) override;
  void LeftChanged(int v) override;
  void WidthDragged() override;
  void SetVisible(bool v) override;
  void SetEnabled(bool v) override;
  void SetHeight(int v) override;
  void SetReadOnly(bool v) override;
  void SetAnchors(TAnchors a) override;
  void SetParent(TWinControl* p) override;
  void Masht(TMashtMode mode) override;

  // ---- protocol
  std::span<const TPropDesc<TWEdit>> PropTable() const override;
  std::string_view SettsClass() const override { return kClassName; }
  static void RegClassQYFRE(QYFRE* m, bool flag);
  void AfterLoad() override;
  void ForwSettsEnd() override { PlaceButtons(); }

 private:
  // The select button at the edit's right edge, the clear button after it.
  void PlaceButtons();
  TGButton* FButton = nullptr;
  TGButton* FButCan = nullptr;
};
