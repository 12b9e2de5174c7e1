// The common controls: status bar, page control with tab sheets, tree view,
// tool bar with its buttons, and the image list the tool bar draws from.
//
// The status bar, page control and tool bar are drawn by the library; the
// tree view wraps Qt's tree. As everywhere, our objects hold every value.
//
//   auto* sb = new TStatusBar(form);
//   sb->SetParent(form);                          // alBottom, 19 high
//   TStatusPanel* p = sb->Panels().Add();         // 50 wide
//   p->SetText("Готово"_w);
//
//   auto* pc = new TPageControl(form); pc->SetParent(form);
//   auto* sheet = new TTabSheet(form); sheet->SetPageControl(pc);
//   sheet->SetCaption("Общие"_w);                 // the first sheet is active
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/vcl/forms.h"

// ---- Status bar

// The bevel of a status-bar panel.
enum TStatusPanelBevel : std::uint8_t { pbNone, pbLowered, pbRaised };
// Whether a status-bar panel shows its text or is drawn by its owner.
enum TStatusPanelStyle : std::uint8_t { psText, psOwnerDraw };

class TStatusBar;

// One panel of a status bar: its text, width, alignment and bevel.
class TStatusPanel {
 public:
  explicit TStatusPanel(TStatusBar* bar) : bar_(bar) {}
  int Index() const;
  const std::string& Text() const { return text_; }
  void SetText(std::string_view t);
  int Width() const { return width_; }
  void SetWidth(int w);
  TAlignment Alignment() const { return alignment_; }
  void SetAlignment(TAlignment a);
  TStatusPanelBevel Bevel() const { return bevel_; }
  void SetBevel(TStatusPanelBevel b);
  TStatusPanelStyle Style() const { return style_; }
  void SetStyle(TStatusPanelStyle s);
  // Stored only.
  TBiDiMode BiDiMode = bdLeftToRight;
  bool ParentBiDiMode = true;

 private:
  void Changed();
  TStatusBar* bar_;
  std::string text_;
  int width_ = 50;
  TAlignment alignment_ = taLeftJustify;
  TStatusPanelBevel bevel_ = pbLowered;
  TStatusPanelStyle style_ = psText;
};

// The panels of a status bar, in order.
class TStatusPanels {
 public:
  explicit TStatusPanels(TStatusBar* bar) : bar_(bar) {}
  TStatusPanel* Add();
  int Count() const { return static_cast<int>(items_.size()); }
  TStatusPanel* Items(int i) const { return items_[i].get(); }
  void Clear();

 private:
  friend class TStatusPanel;
  TStatusBar* bar_;
  std::vector<std::unique_ptr<TStatusPanel>> items_;
};

// Panels from the left, each its Width wide, the last running to the right
// end; with SimplePanel one panel shows SimpleText instead.
class TStatusBar : public TWinControl {
 public:
  explicit TStatusBar(TComponent* owner);
  TStatusPanels& Panels() { return panels_; }
  bool SimplePanel() const { return simplePanel_; }
  void SetSimplePanel(bool v);
  const std::string& SimpleText() const { return simpleText_; }
  void SetSimpleText(std::string_view t);
  // The grip in the right corner while the bar sits at the bottom of a sizeable form.
  bool SizeGrip() const { return sizeGrip_; }
  void SetSizeGrip(bool v);
  bool AutoHint = false, UseSystemFont = true;
  // The rectangle of panel i in the bar.
  TRect PanelRect(int i) const;
  // Draws an owner-drawn panel (psOwnerDraw).
  std::function<void(TStatusBar*, TStatusPanel*, const TRect&)> OnDrawPanel;
  void Paint() override;

 private:
  TStatusPanels panels_{this};
  bool simplePanel_ = false, sizeGrip_ = true;
  std::string simpleText_;
};

// ---- Page control

// The side of a page control its tabs stand on.
enum TTabPosition : std::uint8_t { tpTop, tpBottom, tpLeft, tpRight };
// How a page control draws its tabs.
enum TTabStyle : std::uint8_t { tsTabs, tsButtons, tsFlatButtons };

class TPageControl;

// A page of a page control. Shown only while it is the active page; it is
// told (ShowingChanged, OnShow) every time it comes into view, also when its
// window is shown with it active.
class TTabSheet : public TWinControl {
 public:
  explicit TTabSheet(TComponent* owner);
  ~TTabSheet() override;
  TPageControl* PageControl() const { return pageControl_; }
  // Puts the sheet at the end of the control's pages (and on it as parent).
  void SetPageControl(TPageControl* pc);
  int PageIndex() const;
  void SetPageIndex(int i);
  // A sheet whose tab is hidden is never active.
  bool TabVisible() const { return tabVisible_; }
  void SetTabVisible(bool v);
  bool Highlighted = false;
  int ImageIndex = -1;
  std::function<void(TControl*)> OnShow, OnHide;
  void ShowingChanged(bool showing) override;

 protected:
  void TextChanged() override;

 private:
  friend class TPageControl;
  TPageControl* pageControl_ = nullptr;
  bool tabVisible_ = true;
};

// Tabs above the pages, drawn by the library or by DrawTab (a class may
// override it; OwnerDraw then raises OnDrawTab). A click on a tab asks
// OnChanging, makes the page active and raises OnChange; ActivePage set by
// code raises neither.
class TPageControl : public TWinControl {
 public:
  explicit TPageControl(TComponent* owner);
  ~TPageControl() override;
  int PageCount() const { return static_cast<int>(pages_.size()); }
  TTabSheet* Pages(int i) const { return pages_[i]; }
  TTabSheet* ActivePage() const { return active_; }
  void SetActivePage(TTabSheet* p);
  int ActivePageIndex() const;
  void SetActivePageIndex(int i);
  // Tabs break into rows when they do not fit and MultiLine is set.
  bool MultiLine() const { return multiLine_; }
  void SetMultiLine(bool v);
  bool OwnerDraw() const { return ownerDraw_; }
  void SetOwnerDraw(bool v);
  // 0: the font's height and 6.
  int TabHeight() const;
  void SetTabHeight(int h);
  int TabWidth = 0;  // 0: each tab as wide as its caption
  // Stored only; tabs are drawn on top as tsTabs.
  bool HotTrack = false, RaggedRight = false, ScrollOpposite = false;
  TTabPosition TabPosition = tpTop;
  TTabStyle Style = tsTabs;

  int TabCount() const;  // tabs shown: pages with TabVisible
  // The rectangle of the tab of page i, empty when its tab is hidden.
  TRect TabRect(int pageIndex) const;
  // The page whose tab is at x, y; -1 when none.
  int IndexOfTabAt(int x, int y) const;

  std::function<void(TControl*, bool& allowChange)> OnChanging;
  std::function<void(TControl*)> OnChange;
  std::function<void(TPageControl*, int tabIndex, const TRect&, bool active)> OnDrawTab;
  virtual bool CanChange();
  virtual void Change();
  // Paints the tab of page i in r on Canvas; raises OnDrawTab while OwnerDraw,
  // else draws the caption.
  virtual void DrawTab(int pageIndex, const TRect& r, bool active);
  void Paint() override;
  void AdjustClientRect(TRect& r) const override;
  void MouseDown(TMouseButton b, TShiftState shift, int x, int y) override;

 private:
  friend class TTabSheet;
  void Insert(TTabSheet* p, int at);
  void Remove(TTabSheet* p);
  void ShowActive();
  std::vector<std::vector<int>> Rows() const;
  void TabsChanged();
  int TabWidthOf(int pageIndex) const;
  std::vector<TTabSheet*> pages_;
  TTabSheet* active_ = nullptr;
  bool multiLine_ = false, ownerDraw_ = false;
  int tabHeight_ = 0;
};

// ---- Tree view over Qt's tree

class TTreeView;
struct FaceTreeItem;  // the Qt side of a node; defined by the Qt face

// One node of a tree view: its text, data, children and expanded state.
class TTreeNode {
 public:
  ~TTreeNode();
  TTreeNode(const TTreeNode&) = delete;
  TTreeNode& operator=(const TTreeNode&) = delete;

  TTreeView* TreeView() const { return tree_; }
  TTreeNode* Parent() const { return parent_; }
  int Count() const { return static_cast<int>(children_.size()); }
  TTreeNode* Item(int i) const { return children_[i].get(); }
  bool HasChildren() const { return !children_.empty(); }
  int Index() const;
  int Level() const { return parent_ ? parent_->Level() + 1 : 0; }
  const std::string& Text() const { return text_; }
  void SetText(std::string_view t);
  void* Data = nullptr;
  int ImageIndex = -1, SelectedIndex = -1;
  bool Expanded() const { return expanded_; }
  void SetExpanded(bool v);
  bool Selected() const;
  // Frees the node and its children; the tree forgets it.
  void Delete();

  FaceTreeItem* Face() const { return face_; }
  void ExpandedFromFace(bool v) { expanded_ = v; }

 private:
  friend class TTreeNodes;
  TTreeNode(TTreeView* tree, TTreeNode* parent) : tree_(tree), parent_(parent) {}
  TTreeView* tree_;
  TTreeNode* parent_;
  std::vector<std::unique_ptr<TTreeNode>> children_;
  std::string text_;
  bool expanded_ = false;
  FaceTreeItem* face_ = nullptr;
};

// The nodes of a tree view, which owns them.
class TTreeNodes {
 public:
  explicit TTreeNodes(TTreeView* tree) : tree_(tree) {}
  ~TTreeNodes();
  // A node after the last sibling of sibling (at the top level for null).
  TTreeNode* Add(TTreeNode* sibling, std::string_view text);
  TTreeNode* AddObject(TTreeNode* sibling, std::string_view text, void* data);
  // A node after the last child of parent (at the top level for null).
  TTreeNode* AddChild(TTreeNode* parent, std::string_view text);
  TTreeNode* AddChildObject(TTreeNode* parent, std::string_view text, void* data);
  int Count() const;  // all nodes, at every level
  TTreeNode* GetFirstNode() const { return roots_.empty() ? nullptr : roots_.front().get(); }
  int RootCount() const { return static_cast<int>(roots_.size()); }
  TTreeNode* Root(int i) const { return roots_[i].get(); }
  void Clear();

 private:
  friend class TTreeNode;
  std::vector<std::unique_ptr<TTreeNode>>& ListOf(TTreeNode* parent) { return parent ? parent->children_ : roots_; }
  TTreeView* tree_;
  std::vector<std::unique_ptr<TTreeNode>> roots_;
};

// How a tree view sorts its nodes.
enum TSortType : std::uint8_t { stNone, stData, stText, stBoth };

// A tree of text nodes that the user expands, collapses and selects.
class TTreeView : public TWinControl {
 public:
  explicit TTreeView(TComponent* owner);
  ~TTreeView() override;
  TTreeNodes& Items() { return items_; }
  // The selected node (null: none). Set by code it raises OnChange too, as
  // the user's choice does.
  TTreeNode* Selected() const { return selected_; }
  void SetSelected(TTreeNode* n);
  std::function<void(TTreeView*, TTreeNode*)> OnChange;
  virtual void Change(TTreeNode* node);

  bool ShowLines() const { return showLines_; }
  void SetShowLines(bool v);
  bool ShowButtons() const { return showButtons_; }
  void SetShowButtons(bool v);
  bool ShowRoot() const { return showRoot_; }
  void SetShowRoot(bool v);
  int Indent() const { return indent_; }
  void SetIndent(int v);
  bool HideSelection() const { return hideSelection_; }
  void SetHideSelection(bool v);
  bool RowSelect() const { return rowSelect_; }
  void SetRowSelect(bool v);
  TBorderStyle BorderStyle() const { return borderStyle_; }
  void SetBorderStyle(TBorderStyle s);
  // Stored only: the tree is not edited in place, sorted or hot-tracked.
  bool AutoExpand = false, HotTrack = false, ReadOnly = false, RightClickSelect = false, ToolTips = true;
  int ChangeDelay = 0;
  TSortType SortType = stNone;

  // Called by the Qt face and the nodes.
  void SelectedFromFace(TTreeNode* n);
  void NodeGone(TTreeNode* n);

 private:
  void Apply();
  TTreeNodes items_{this};
  TTreeNode* selected_ = nullptr;
  bool showLines_ = true, showButtons_ = true, showRoot_ = true, hideSelection_ = true, rowSelect_ = false;
  int indent_ = 19;
  TBorderStyle borderStyle_ = bsSingle;
};

// ---- Image list and tool bar

// Pictures of one size, drawn by index.
class TImageList : public TComponent {
 public:
  explicit TImageList(TComponent* owner) : TComponent(owner) {}
  int Width() const { return width_; }
  int Height() const { return height_; }
  // Changing the size empties the list.
  void SetSize(int width, int height);
  int Count() const { return static_cast<int>(images_.size()); }
  // Appends the picture cut or padded to the list's size (white padding);
  // returns its index. A transparent picture stays transparent.
  int Add(const TBitmap& bmp);
  void Clear() { images_.clear(); }
  const TBitmap* Image(int i) const { return i >= 0 && i < Count() ? images_[i].get() : nullptr; }
  // Draws image i with its top-left corner at x, y; nothing for a bad index.
  void Draw(TCanvas& canvas, int x, int y, int index) const;

 private:
  int width_ = 16, height_ = 16;
  std::vector<std::unique_ptr<TBitmap>> images_;
};

// The kind of a tool button: plain, check, drop-down or separator.
enum TToolButtonStyle : std::uint8_t { tbsButton, tbsCheck, tbsDropDown, tbsSeparator, tbsDivider, tbsTextButton };
// The edge a tool bar draws around itself.
enum TEdgeStyle : std::uint8_t { esNone, esRaised, esLowered };
// Sides of a tool bar's edge, as bits.
enum TEdgeBorder : std::uint8_t { ebLeft = 1, ebTop = 2, ebRight = 4, ebBottom = 8 };
using TEdgeBorders = std::uint8_t;  // A set of TEdgeBorder bits.
// How a tool bar paints its background.
enum TTBDrawingStyle : std::uint8_t { dsNormal, dsGradient };

class TToolBar;

// A button of a tool bar, placed by its bar. A click raises OnClick; a
// check button also flips Down.
class TToolButton : public TGraphicControl {
 public:
  explicit TToolButton(TComponent* owner);
  TToolBar* ToolBar() const;
  TToolButtonStyle Style() const { return style_; }
  void SetStyle(TToolButtonStyle s);
  int ImageIndex() const { return imageIndex_; }
  void SetImageIndex(int i);
  bool Down() const { return down_; }
  void SetDown(bool v);
  // While set the button is as wide as its image (or caption) needs.
  bool AutoSize() const { return autoSize_; }
  void SetAutoSize(bool v);
  void SetVisible(bool v) override;
  void SetBounds(int left, int top, int width, int height) override;
  void Paint() override;
  void UserClick(int x, int y) override;
  void MouseEnter() override;
  void MouseLeave() override;

 protected:
  void TextChanged() override;

 private:
  TToolButtonStyle style_ = tbsButton;
  int imageIndex_ = -1;
  bool down_ = false, autoSize_ = false, hot_ = false;
};

// Lays its buttons out from the left in the order they were given it,
// ButtonWidth x ButtonHeight each (separators 8 wide), on further rows when
// Wrapable and a row is full.
class TToolBar : public TWinControl {
 public:
  explicit TToolBar(TComponent* owner);
  int ButtonCount() const;
  TToolButton* Buttons(int i) const;
  int ButtonWidth() const { return buttonWidth_; }
  void SetButtonWidth(int w);
  int ButtonHeight() const { return buttonHeight_; }
  void SetButtonHeight(int h);
  TImageList* Images() const { return images_.get(); }
  void SetImages(TImageList* l);
  bool ShowCaptions() const { return showCaptions_; }
  void SetShowCaptions(bool v);
  bool Wrapable() const { return wrapable_; }
  void SetWrapable(bool v);
  int Indent() const { return indent_; }
  void SetIndent(int v);
  bool Flat() const { return flat_; }
  void SetFlat(bool v);
  TEdgeBorders EdgeBorders() const { return edgeBorders_; }
  void SetEdgeBorders(TEdgeBorders e);
  TEdgeStyle EdgeInner() const { return edgeInner_; }
  void SetEdgeInner(TEdgeStyle e);
  TEdgeStyle EdgeOuter() const { return edgeOuter_; }
  void SetEdgeOuter(TEdgeStyle e);
  // While set, the bar is as high as its rows of buttons (its width stays).
  bool AutoSize() const { return autoSize_; }
  void SetAutoSize(bool v);
  // Stored only.
  bool Customizable = false, HideClippedButtons = false, List = false, AllowTextButtons = false,
       Transparent = false;
  TTBDrawingStyle DrawingStyle = dsNormal;
  TColor GradientStartColor = clWindow, GradientEndColor = clBtnFace, HotTrackColor = 0xEFD3C6;

  // Places the buttons again; buttons call it when they change. While the
  // bar is held (BeginUpdate), the placing waits for the last EndUpdate and
  // happens once, so filling a bar with n buttons costs time in n.
  void LayoutButtons();
  void BeginUpdate() { ++holds_; }
  void EndUpdate();
  void Paint() override;
  void AdjustClientRect(TRect& r) const override;
  void AlignRest(const TRect&) override { LayoutButtons(); }
  void ChildrenChanged() override { LayoutButtons(); }

 private:
  TGuarded<TImageList> images_;
  int buttonWidth_ = 23, buttonHeight_ = 22, indent_ = 0;
  bool showCaptions_ = false, wrapable_ = true, flat_ = true, laying_ = false, autoSize_ = false;
  int holds_ = 0;
  bool layoutDue_ = false;  // a placing asked for while held
  TEdgeBorders edgeBorders_ = ebTop;
  TEdgeStyle edgeInner_ = esRaised, edgeOuter_ = esLowered;
};
