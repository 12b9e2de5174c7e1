// Components and controls: the retained object model of the class library.
//
// Our objects hold every property as set; Qt widgets only show them and bring
// input back. A component has an owner, which frees it; a control also has a
// parent, which shows it and frees it too. Either may come first: a component
// freed early leaves its owner's list and its parent's list, so nothing is
// freed twice. Each control owns exactly one widget; a widget whose handler is
// on the stack when its control dies is parked and deleted from the loop.
//
//   auto* form = new TForm(nullptr);
//   auto* lbl = new TLabel(form);      // owned by the form...
//   lbl->SetParent(form);              // ...and shown on it
//   lbl->SetCaption("Готово"_w);
//
// Windowed controls get a handle from the application's registry; numbered
// messages reach WndProc through Perform, SendMessage or PostMessage.
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "foundation/qbject.h"
#include "foundation/winmsg.h"
#include "platform/vcl/graphics.h"

extern MEMSTAT MemComponent;  // live components of the class library

// Geometry comes from form streams and settings files and may be any integer.
// X11 carries positions and sizes as 16-bit numbers, so the setters hold every
// position within this many pixels of 0 and every size between 0 and it; the
// sums of a few of them (alignment, borders, client areas) then fit an int
// with room to spare.
inline constexpr int kGeometryLimit = 0x7FFF;
inline int ClampGeometry(int v) { return std::clamp(v, -kGeometryLimit, kGeometryLimit); }
inline int ClampSize(int v) { return std::clamp(v, 0, kGeometryLimit); }

class TWinControl;
class TControl;

// A window message with its two parameters and the result its handler gives.
struct TMessage {
  std::uint32_t Msg = 0;
  WPARAM WParam = 0;
  LPARAM LParam = 0;
  LRESULT Result = 0;
};

// Messages of the library itself.
inline constexpr std::uint32_t WM_QUIT = 0x0012;
inline constexpr std::uint32_t WM_DISPLAYCHANGE = 0x007E;  // the screen's size changed
inline constexpr std::uint32_t CM_BASE = 0xB000;
inline constexpr std::uint32_t CM_RELEASE = CM_BASE + 33;
inline constexpr std::uint32_t BM_SETCHECK = 0x00F1;  // a check box's state is about to change
inline constexpr std::uint32_t WM_PASTE = 0x0302;     // paste the clipboard's text

// Modifier keys held during a key or mouse event, as bits.
enum TShiftFlag : std::uint8_t { ssShift = 1, ssAlt = 2, ssCtrl = 4 };
using TShiftState = std::uint8_t;  // A set of TShiftFlag bits.
// The mouse button of a mouse event.
enum TMouseButton : std::uint8_t { mbLeft, mbRight, mbMiddle };
// Mouse pointer shapes.
inline constexpr std::int16_t crDefault = 0, crArrow = -2, crCross = -3, crIBeam = -4, crSizeNESW = -6,
    crSizeNS = -7, crSizeNWSE = -8, crSizeWE = -9, crHourGlass = -11, crNo = -18, crHSplit = -14,
    crVSplit = -15, crHandPoint = -21, crSizeAll = -22, crDrag = -12;
// Where a control is placed in its parent: free, docked to a side or filling the rest.
enum TAlign : std::uint8_t { alNone, alTop, alBottom, alLeft, alRight, alClient, alCustom };
// Sides of its parent a control keeps its distance to, as bits.
enum TAnchorKind : std::uint8_t { akLeft = 1, akTop = 2, akRight = 4, akBottom = 8 };
using TAnchors = std::uint8_t;  // A set of TAnchorKind bits.
// Horizontal alignment of a text.
enum TAlignment : std::uint8_t { taLeftJustify, taRightJustify, taCenter };
// Reading direction of a control.
enum TBiDiMode : std::uint8_t { bdLeftToRight, bdRightToLeft, bdRightToLeftNoAlign, bdRightToLeftReadingOnly };
enum TDragKind : std::uint8_t { dkDrag, dkDock };  // Whether a control is dragged or docked.
// Whether a drag starts by itself or only when called.
enum TDragMode : std::uint8_t { dmManual, dmAutomatic };
// The cut of a bevel: none, lowered, raised or a space.
enum TBevelCut : std::uint8_t { bvNone, bvLowered, bvRaised, bvSpace };
// How a control's bevel is drawn.
enum TBevelKind : std::uint8_t { bkNone, bkTile, bkSoft, bkFlat };
// Sides a control's bevel is drawn on, as bits.
enum TBevelEdge : std::uint8_t { beLeft = 1, beTop = 2, beRight = 4, beBottom = 8 };
using TBevelEdges = std::uint8_t;  // A set of TBevelEdge bits.

// Virtual-key codes the library delivers; letters and digits are their ASCII
// capitals, whatever the keyboard layout.
inline constexpr std::uint16_t VK_BACK = 8, VK_TAB = 9, VK_RETURN = 13, VK_SHIFT = 16,
    VK_CONTROL = 17, VK_MENU = 18, VK_ESCAPE = 27, VK_SPACE = 32, VK_PRIOR = 33, VK_NEXT = 34,
    VK_END = 35, VK_HOME = 36, VK_LEFT = 37, VK_UP = 38, VK_RIGHT = 39, VK_DOWN = 40,
    VK_INSERT = 45, VK_DELETE = 46, VK_APPS = 93, VK_MULTIPLY = 106, VK_F1 = 112, VK_F10 = 121, VK_F12 = 123;
// The punctuation keys, by their place on the keyboard (US layout names):
// ; = , - . / ` are 186 to 192, [ \ ] ' are 219 to 222.
inline constexpr std::uint16_t VK_OEM_1 = 186, VK_OEM_PLUS = 187, VK_OEM_COMMA = 188, VK_OEM_MINUS = 189,
    VK_OEM_PERIOD = 190, VK_OEM_2 = 191, VK_OEM_3 = 192, VK_OEM_4 = 219, VK_OEM_5 = 220, VK_OEM_6 = 221,
    VK_OEM_7 = 222;

// The root of the class library: an object with an owner that frees what it owns, and a name.
class TComponent : public TQbject {
 public:
  explicit TComponent(TComponent* owner);
  ~TComponent() override;
  TComponent(const TComponent&) = delete;
  TComponent& operator=(const TComponent&) = delete;

  TComponent* Owner() const { return owner_; }
  const std::string& Name() const { return name_; }
  // Refuses (false) a name that is not an identifier or that another component
  // of the same owner has, ignoring case. An empty name is always allowed.
  bool SetName(std::string_view name);
  int ComponentCount() const { return static_cast<int>(components_.size()); }
  TComponent* Components(int i) const { return components_[i]; }
  TComponent* FindComponent(std::string_view name) const;
  bool Destroying() const { return destroying_; }

  std::intptr_t Tag = 0;

  // Read by TGuarded: expires when the component starts to be freed.
  std::weak_ptr<TComponent*> LifeToken() const { return life_; }

  // Whoever frees a component with delete, it is marked as going (Destroying)
  // and BeforeDestruction runs while it is still whole, before its first
  // destructor: nothing reaches a half-destroyed object through what that
  // cuts off. A component that is not on the heap is cut off by the class
  // library's destructors, which run after its own. Links (TGuarded) expire
  // later, as the destructors free what the component holds.
  void operator delete(TComponent* c, std::destroying_delete_t);

 protected:
  // Called once, on the whole object, when delete starts to free it.
  virtual void BeforeDestruction() {}

  // Called first by destructors that free other objects, so that those see
  // this component as gone.
  void ExpireLinks() { life_.reset(); }

 private:
  std::shared_ptr<TComponent*> life_ = std::make_shared<TComponent*>(this);
  InstanceCount count_{MemComponent};
  TComponent* owner_ = nullptr;
  std::string name_;
  std::vector<TComponent*> components_;
  // The named ones among components_, by their name in lower case.
  std::unordered_map<std::string, TComponent*> named_;
  bool destroying_ = false;
};

// A link to a component that reads null once the component is freed, for
// links between objects that either side may outlive.
template <class T>
class TGuarded {
 public:
  TGuarded() = default;
  TGuarded(T* p) : p_(p) {  // NOLINT: converts like a pointer
    if (p) token_ = p->LifeToken();
  }
  T* get() const { return token_.expired() ? nullptr : p_; }
  T* operator->() const { return get(); }
  explicit operator bool() const { return get() != nullptr; }

 private:
  T* p_ = nullptr;
  std::weak_ptr<TComponent*> token_;
};

class TPopupMenu;
struct FaceWidget;  // the Qt side of a control; defined by the Qt face

// Control: painted by us; Label: a graphic control; Form: a window; the rest
// wrap a Qt widget of their kind.
enum class TFaceKind : std::uint8_t {
  Control, Label, Form, ScrollBar, ProgressBar, Edit, Memo, ComboBox, ListBox, TreeView
};

// A visible element with bounds, parent, alignment, anchors, font, colour and mouse events.
class TControl : public TComponent {
 public:
  ~TControl() override;

  TWinControl* Parent() const { return parent_; }
  // Moves the control into parent's Controls (null takes it out): a graphic
  // control goes behind the parent's other graphic controls, a windowed one
  // behind all of its children.
  void SetParent(TWinControl* parent);
  // True for controls with a window (and a handle) of their own.
  virtual bool Windowed() const { return false; }
  // Moves the control to the end of its group in the parent's Controls and
  // on top of its siblings of that group.
  void BringToFront();
  // A point of the control's client area in screen coordinates.
  void ClientToScreen(int& x, int& y) const;

  int Left() const { return left_; }
  int Top() const { return top_; }
  int Width() const { return width_; }
  int Height() const { return height_; }
  void SetLeft(int v) { SetBounds(v, top_, width_, height_); }
  void SetTop(int v) { SetBounds(left_, v, width_, height_); }
  void SetWidth(int v) { SetBounds(left_, top_, v, height_); }
  void SetHeight(int v) { SetBounds(left_, top_, width_, v); }
  // Positions are held by ClampGeometry, sizes by ClampSize.
  virtual void SetBounds(int left, int top, int width, int height);
  // Left, Top, Width and Height are outer values: for a form they take in the
  // frame and the menu bar, which Borders gives; the client area is inside.
  virtual TRect Borders() const { return {}; }
  int ClientWidth() const { return width_ - Borders().Left - Borders().Right; }
  int ClientHeight() const { return height_ - Borders().Top - Borders().Bottom; }
  void SetClientWidth(int v) { SetWidth(ClampSize(v) + Borders().Left + Borders().Right); }
  void SetClientHeight(int v) { SetHeight(ClampSize(v) + Borders().Top + Borders().Bottom); }

  // Alignment (align.cpp). An aligned control takes its place along its
  // parent's client edges whenever it is aligned anew, moved by code, shown or
  // hidden, and whenever the parent's client size changes. A control of
  // alNone follows its Anchors instead: anchored right (or bottom) it keeps its
  // distance to that edge, anchored on both sides it stretches, anchored on
  // neither it keeps its centre in proportion, measured from where code last
  // placed it and the parent's client size at that time.
  TAlign Align() const { return align_; }
  void SetAlign(TAlign a);
  TAnchors Anchors() const { return anchors_; }
  void SetAnchors(TAnchors a);

  bool Visible() const { return visible_; }
  virtual void SetVisible(bool v);
  bool Enabled() const { return enabled_; }
  void SetEnabled(bool v);
  TColor Color() const { return color_; }
  void SetColor(TColor c);
  bool ParentColor() const { return parentColor_; }
  void SetParentColor(bool v);
  // The colour the control shows: its parent's while ParentColor is set.
  TColor ShownColor() const;
  // Changing the font by hand clears ParentFont.
  TFont& Font() { return font_; }
  // While set, the control shows its parent's font and follows its changes.
  bool ParentFont() const { return parentFont_; }
  void SetParentFont(bool v);
  const std::string& Caption() const { return caption_; }
  void SetCaption(std::string_view text);
  // Shown as a tool tip while ShowHint is set.
  const std::string& Hint() const { return hint_; }
  void SetHint(std::string_view text);
  bool ShowHint() const { return showHint_; }
  void SetShowHint(bool v);
  // The mouse pointer over the control: crDefault (0) or one of the shapes
  // below; kept as set, shown as the nearest Qt shape.
  std::int16_t Cursor() const { return cursor_; }
  void SetCursor(std::int16_t c);
  // A help topic's number: stored for the caller, there being no help file.
  std::int32_t HelpContext = 0;
  // An aligned control keeps 3 pixels from the parent's edges and its aligned
  // neighbours (align.cpp); read at the parent's next realign.
  bool AlignWithMargins = false;
  // Stored for the caller: the library neither drags, docks nor lays text
  // out from right to left.
  TBiDiMode BiDiMode = bdLeftToRight;
  bool ParentBiDiMode = true;
  std::int16_t DragCursor = crDrag;
  TDragKind DragKind = dkDrag;
  TDragMode DragMode = dmManual;
  bool ParentShowHint = true;

  // Mouse. The virtual operations raise the events; a class may override them
  // without calling the base. The click is raised apart from them (a left
  // press and release inside the control), so no override can suppress it.
  std::function<void(TControl*, TMouseButton, TShiftState, int x, int y)> OnMouseDown, OnMouseUp;
  std::function<void(TControl*, TShiftState, int x, int y)> OnMouseMove;
  std::function<void(TControl*)> OnClick;
  virtual void MouseDown(TMouseButton b, TShiftState shift, int x, int y);
  virtual void MouseUp(TMouseButton b, TShiftState shift, int x, int y);
  virtual void MouseMove(TShiftState shift, int x, int y);
  virtual void Click();
  // A left press and its release inside the control at x, y (where the
  // release was): what the control does when clicked, whatever its mouse
  // handlers do; a plain control raises its click.
  virtual void UserClick(int x, int y);
  // A second press of the left button soon after the first; raises OnDblClick.
  std::function<void(TControl*)> OnDblClick;
  virtual void DblClick();
  // A turn of the wheel towards the user (down) or away from him over the
  // control: raise the event, which may handle it (true). Unhandled turns go
  // to the parent.
  std::function<void(TControl*, TShiftState, int x, int y, bool& handled)> OnMouseWheelDown, OnMouseWheelUp;
  virtual bool DoMouseWheelDown(TShiftState shift, int x, int y);
  virtual bool DoMouseWheelUp(TShiftState shift, int x, int y);
  // The mouse came over the control or left it; raise the events.
  std::function<void(TControl*)> OnMouseEnter, OnMouseLeave;
  virtual void MouseEnter();
  virtual void MouseLeave();
  // The control became showing or stopped showing: visible with all its
  // parents up to a shown window (also when that window is shown or hidden).
  virtual void ShowingChanged(bool) {}
  // Enter (VK_RETURN) or Esc (VK_ESCAPE) that the focused control does not
  // want, offered to its form's controls: a default or cancel button takes
  // it (true). A windowed control passes it to its children.
  virtual bool DialogKey(std::uint16_t) { return false; }
  // Keys the control takes itself instead of leaving them to dialog keys
  // and the Tab order.
  virtual bool WantsKey(std::uint16_t) const { return false; }
  // The menu a right click pops up (with AutoPopup); a control without one
  // uses its parent's. Unset when the menu is freed.
  TPopupMenu* PopupMenu() const { return popupMenu_.get(); }
  void SetPopupMenu(TPopupMenu* m);
  // Called after the size changed (by code, by the parent's alignment or by
  // the user) and the children were realigned; raises OnResize.
  virtual void Resize();
  std::function<void(TControl*)> OnResize;

  LRESULT Perform(std::uint32_t msg, WPARAM w, LPARAM l);
  virtual void WndProc(TMessage& m);
  void Invalidate();

  // The control's canvas: measures at any time, draws only inside Paint.
  TCanvas& Canvas() { return canvas_; }
  std::function<void(TControl*)> OnPaint;

  // Called by the Qt face.
  FaceWidget* Face() const { return face_; }
  // A right button released at x, y: pops up the control's menu.
  void ContextPopup(int x, int y);
  // The form this control sits on (itself for a form); null when none.
  TWinControl* TopParent();
  virtual void Paint();
  // The user moved or resized the window: stored without applying back.
  void UserBounds(int left, int top, int width, int height);

 protected:
  TControl(TComponent* owner, TFaceKind kind);
  // The widget stops passing input, painting and window changes on.
  void BeforeDestruction() override;
  virtual void TextChanged() {}
  virtual void FontChanged();
  // Applies the stored bounds to the widget again (after the borders changed).
  void ApplyBounds();

 private:
  friend class TWinControl;
  void Repaint();
  void TakeParentFont();
  void LeaveTabList();
  void UpdateAnchorRules();
  void RequestAlign();
  void Anchor();
  void AlignedBounds(int left, int top, int width, int height);

  TWinControl* parent_ = nullptr;
  int left_ = 0, top_ = 0, width_ = 0, height_ = 0;
  TAlign align_ = alNone;
  TAnchors anchors_ = akLeft | akTop;
  bool anchorMove_ = false;  // the parent is placing the control
  // Where code last placed an anchored control: per axis the width (both
  // sides anchored), the near edge (the far side) or the centre (neither),
  // and the parent's client size then (0: no rule).
  int ruleX_ = 0, ruleY_ = 0, ruleParentW_ = 0, ruleParentH_ = 0;
  bool visible_ = true, enabled_ = true, parentColor_ = false;
  bool parentFont_ = true, takingParentFont_ = false;
  TColor color_ = clBtnFace;
  TFont font_;
  std::string caption_;
  std::string hint_;
  bool showHint_ = false;
  std::int16_t cursor_ = 0;
  TCanvas canvas_;
  TGuarded<TPopupMenu> popupMenu_;
  FaceWidget* face_ = nullptr;
};

// A control with a window of its own: it holds child controls, takes the focus and gets keys.
class TWinControl : public TControl {
 public:
  explicit TWinControl(TComponent* owner) : TWinControl(owner, TFaceKind::Control) {}
  ~TWinControl() override;

  // Stable for the control's life, never reused; 0 never names a window.
  HWND Handle() const { return handle_; }
  bool Windowed() const override { return true; }
  // Children: the graphic ones first, then the windowed ones, each group in
  // the order they were given this parent.
  int ControlCount() const { return static_cast<int>(controls_.size()); }
  TControl* Controls(int i) const { return controls_[i]; }

  // While set, the client area is the extent of the visible children (right
  // and bottom edges, children keep their places), recomputed whenever one of
  // them moves, resizes, shows or hides, and when one is given or taken out
  // (SetParent). With no visible child the size stays as it is. Bounds set
  // by code keep the position; the size follows the children.
  bool AutoSize() const { return autoSize_; }
  void SetAutoSize(bool v);
  void SetBounds(int left, int top, int width, int height) override;

  // Places the aligned and anchored children in the client area (first, when
  // given, goes first among equals); AdjustClientRect gives the area, the
  // client rectangle less the border width on every side.
  void AlignControls(TControl* first);
  // Lays the children out as if the client area were clientWidth x
  // clientHeight: place() sets their bounds against that size, as they
  // would be in such a client area. The window system may hold the window at
  // another size (maximized): the aligned and anchored children then follow
  // the client area the control has, as they would from that size.
  void LayOutFor(int clientWidth, int clientHeight, const std::function<void()>& place);
  virtual void AdjustClientRect(TRect& r) const;
  // Told what is left of the client area once the aligned children took theirs.
  virtual void AlignRest(const TRect&) {}
  // A child was given to this control or taken from it (SetParent).
  virtual void ChildrenChanged() {}

  // Focus. SetFocus fails (false, nothing thrown) unless CanFocus: the
  // control and every parent up to its form visible and enabled, and the form
  // shown. The control becomes its form's ActiveControl and its window is
  // activated. OnEnter and OnExit come when the keyboard focus arrives and
  // leaves. Tab and Shift+Tab move through the form's controls that CanFocus
  // and have TabStop, each parent's children in TabOrder, a parent before its
  // children.
  virtual bool SetFocus();
  bool CanFocus() const;
  bool Focused() const;
  bool TabStop() const { return tabStop_; }
  void SetTabStop(bool v) { tabStop_ = v; }
  // The place among the parent's windowed children in tab order; -1 without
  // a parent. Setting it moves the others up or down; out of range: the end.
  int TabOrder() const;
  void SetTabOrder(int v);
  std::function<void(TWinControl*)> OnEnter, OnExit;
  // The keyboard focus arrived or left: raise OnEnter or OnExit; a class may
  // override them.
  virtual void DoEnter();
  virtual void DoExit();
  // The keys are coming from another control of the form (or to the form's
  // first), not by the mouse: before DoEnter, a class may ready itself (an
  // edit selects its text).
  virtual void Entering() {}
  // The next control after this descendant (null: from the start) that can
  // take the focus by Tab, going forward or back, wrapping; null when none.
  TWinControl* FindNextControl(TWinControl* cur, bool forward) const;

  // Key handlers may set key to 0 (or ch to 0) to swallow it.
  std::function<void(TWinControl*, std::uint16_t& key, TShiftState shift)> OnKeyDown;
  std::function<void(TWinControl*, char& ch)> OnKeyPress;
  virtual void KeyDown(std::uint16_t& key, TShiftState shift);
  virtual void KeyPress(char& ch);
  // What a control we draw ourselves does with a key its KeyDown left alone
  // (a check box toggles on the space bar); a wrapped Qt widget does its own.
  virtual void KeyDefault(std::uint16_t, TShiftState) {}
  bool DialogKey(std::uint16_t vk) override;

  // The frame of a windowed control: its bevels show on a panel (and other
  // controls that draw them); the edge and kind are stored only. A border
  // width keeps the children that far inside the client area.
  TBevelCut BevelInner() const { return bevelInner_; }
  TBevelCut BevelOuter() const { return bevelOuter_; }
  int BevelWidth() const { return bevelWidth_; }
  void SetBevelInner(TBevelCut c);
  void SetBevelOuter(TBevelCut c);
  void SetBevelWidth(int w);
  int BorderWidth() const { return borderWidth_; }
  void SetBorderWidth(int w);
  TBevelEdges BevelEdges = beLeft | beTop | beRight | beBottom;
  TBevelKind BevelKind = bkNone;
  // The ground the control lays under its Paint: its colour with a solid
  // brush, nothing with a clear one, so that what lies beneath shows (the
  // parent; under a form, its window's ground in the form's colour).
  TBrushStyle BrushStyle() const { return brushStyle_; }
  void SetBrushStyle(TBrushStyle s);
  // Paints now what waits to be painted and returns once the window system
  // holds the pixels. A window just shown is first waited for, a few seconds
  // at most, until the window system puts it on the screen (a window manager
  // maps it some time after the show); what arrives meanwhile is handled as
  // in ProcessMessages. For a window that must show before a long wait.
  void Update();
  // Stored only.
  bool Ctl3D = true, ParentCtl3D = true, DockSite = false, UseDockManager = false;
  std::uint8_t ImeMode = 3;  // imDontCare
  std::string ImeName;

 protected:
  TWinControl(TComponent* owner, TFaceKind kind);
  // Posted and sent messages no longer find the window either.
  void BeforeDestruction() override;

 private:
  friend class TControl;
  void FitChildren();
  void TabList(std::vector<TWinControl*>& out) const;
  std::vector<TControl*> controls_;
  std::vector<TWinControl*> tabList_;  // windowed children in tab order
  // Each child's place in tabList_ is kept in the child and numbered afresh
  // only after a change that moved places, so that asking every child its
  // TabOrder (a settings save) costs time in their number, not its square.
  mutable int tabPos_ = -1;
  mutable bool tabPlacesStale_ = false;
  bool tabStop_ = false;
  bool aligning_ = false;
  bool layingOutFor_ = false;  // the client area is another than the window's (LayOutFor)
  HWND handle_ = 0;
  bool autoSize_ = false;
  TBevelCut bevelInner_ = bvRaised, bevelOuter_ = bvLowered;
  int bevelWidth_ = 1, borderWidth_ = 0;
  TBrushStyle brushStyle_ = bsSolid;
};

// A control drawn on its parent's window, without a handle of its own.
class TGraphicControl : public TControl {
 protected:
  TGraphicControl(TComponent* owner, TFaceKind kind) : TControl(owner, kind) {}
};

// Vertical placement of a text in its box.
enum TTextLayout : std::uint8_t { tlTop, tlCenter, tlBottom };

// A caption on its parent: over its own colour when not Transparent (it is by
// default, drawing over what lies under it), placed in
// the control by Alignment and Layout; with ShowAccelChar "&" marks the next
// letter (shown without it) and "&&" shows one "&". With WordWrap the caption
// breaks at blanks into lines no wider than the label (a longer word keeps a
// line of its own), and AutoSize then fits only the height to the lines.
class TLabel : public TGraphicControl {
 public:
  explicit TLabel(TComponent* owner);

  bool AutoSize() const { return autoSize_; }
  void SetAutoSize(bool v);
  TAlignment Alignment() const { return alignment_; }
  void SetAlignment(TAlignment a);
  TTextLayout Layout() const { return layout_; }
  void SetLayout(TTextLayout l);
  bool Transparent() const { return transparent_; }
  void SetTransparent(bool v);
  bool ShowAccelChar() const { return showAccelChar_; }
  void SetShowAccelChar(bool v);
  bool WordWrap() const { return wordWrap_; }
  void SetWordWrap(bool v);
  // The caption as shown (accelerator marks taken out).
  std::string ShownCaption() const;
  // The shown caption in the lines it is drawn in.
  std::vector<std::string> ShownLines();
  void Paint() override;
  // A wrapped label given another width fits its height to the new lines.
  void Resize() override;

 protected:
  void TextChanged() override { AdjustSize(); }
  void FontChanged() override;

 private:
  void AdjustSize();
  bool autoSize_ = true;
  TAlignment alignment_ = taLeftJustify;
  TTextLayout layout_ = tlTop;
  bool transparent_ = true, showAccelChar_ = true, wordWrap_ = false;
};
