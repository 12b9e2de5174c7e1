// The toolkit's tree view (TWTreeView): the library's tree with the control
// protocol, a caption label beside it that follows its moves and scales with
// it, and a selection handler that runs the action bound to the selected
// node.
//
//   auto* t = TWTreeView::CreateX("TREE", form, form, "Разделы"_w);  // Left = LabLen
//   TNodeAction open = [](TTreeNode* n) { ... };
//   t->Items().Add(nullptr, "Поставщики"_w)->Data = &open;          // runs when selected
//
// A node's Data, when set, points to a TNodeAction that the tree's user keeps.
// Enabled and Visible move the label along and are read only from streams.
//
// Properties (stream numbers, script registration "TWTREEVIEW"): 1 Name,
// 2 Tag, 3 AlignWithMargins, 4 Left, 5 Top, 6 Width, 7 Height, 8 Cursor,
// 9 Hint, 11 HelpContext, 13 Align, 14 Anchors, 15 AutoExpand, 16 BevelEdges,
// 17 BevelInner, 18 BevelOuter, 19 BevelKind, 20 BevelWidth, 21 BiDiMode,
// 22 BorderStyle (bsNone and bsSingle taken), 23 BorderWidth, 24 ChangeDelay,
// 25 Color, 26 Ctl3D, 28 DragKind, 29 DragCursor, 30 DragMode, 31 Enabled,
// 32 Font, 33 HideSelection, 34 HotTrack, 36 Indent, 37 ParentBiDiMode,
// 38 ParentColor, 39 ParentCtl3D, 40 ParentFont, 41 ParentShowHint,
// 43 ReadOnly, 44 RightClickSelect, 45 RowSelect, 46 ShowButtons, 47 ShowHint,
// 48 ShowLines, 49 ShowRoot, 50 SortType, 52 TabOrder, 53 TabStop,
// 54 ToolTips, 55 Visible, 58 Techno, 59 IncludeIn; all but 31 and 55 saved.
#pragma once

#include <functional>
#include <span>
#include <string_view>

#include "platform/vcl/comctrls.h"
#include "toolkit/core/wcontrol.h"
#include "toolkit/core/wlabel.h"

using TNodeAction = std::function<void(TTreeNode*)>;  // A handler called with a tree node.

// The toolkit's tree view: a class-library tree with its caption label that a
// window makes in code and its settings text can name, move and restyle.
class TWTreeView : public TWControl<TWTreeView, TTreeView> {
 public:
  static constexpr std::string_view kClassName = "TWTreeView";
  explicit TWTreeView(TComponent* owner);
  // The label under the tree's name with "_FLab" shows caption; the tree
  // stands LabLen from the left, on the window's next row.
  static TWTreeView* CreateX(std::string_view name, TComponent* owner, TWinControl* parent,
                             std::string_view caption = {}, std::string_view hint = {});
  static std::span<const TPropDesc<TWTreeView>> Table();

  TWLabel* Label() const { return FLab.get(); }
  // The width of the label's caption on its canvas; 0 without a label.
  int LabLen() const;
  // The label moves by as much as the tree.
  void SetLeft(int v);
  void SetTop(int v);
  void SetVisible(bool v) override;
  void SetEnabled(bool v);

  // ---- protocol
  TWOps PublishedOps() const override;
  // The table's reading; then the design font size, and the label fits its caption.
  void LoadPropsIn(TPropStream& r);
  // The tree by the design values; the label by its own, then kept the
  // scaled gap before the tree when it stood left of it (TWLabel::EndAt).
  void Masht(TMashtMode mode) override;
  void RegenSelf() override { Invalidate(); }

 private:
  void NodeChange(TTreeNode* node);
  TGuarded<TWLabel> FLab;  // the window owns it
};
