// The toolkit's static text (TWText): the library's static text with the
// control protocol, two ways of scaling, and a link to a grid of its window
// that empties the text when the grid's filter is removed.
//
//   auto* t = TWText::CreateX("TXTFILTER", form, panel);
//   t->LoadProps(kDesign, sizeof kDesign - 1);
//   t->SetFilterState("GRID");   // the grid empties the text when its filter goes
//
// With DynamicText the text's box scales as designed and the font by the
// height factor; without, the font is fitted to the caption and the box takes
// the caption's width. Settings never change the position, size, caption,
// font or visibility of a static text.
//
// Properties (stream numbers, script registration "TWTEXT"): 2 Tag,
// 3 AlignWithMargins, 4 Left, 5 Top, 6 Width, 7 Height, 8 Cursor, 9 Hint,
// 11 HelpContext, 13 Align, 14 Alignment, 15 Anchors, 16 AutoSize,
// 17 BevelEdges, 18 BevelInner, 19 BevelKind, 20 BevelOuter, 21 BiDiMode,
// 22 BorderStyle, 23 Caption, 24 Color, 26 DragCursor, 27 DragKind,
// 28 DragMode, 29 Enabled, 31 Font, 32 ParentBiDiMode, 33 ParentColor,
// 34 ParentFont, 35 ParentShowHint, 37 ShowAccelChar, 38 ShowHint,
// 39 TabOrder, 40 TabStop, 41 Transparent, 42 Visible, 44 IncludeIn,
// 45 Techno, 46 DynamicText, 47 FilterState; all but 4-7, 23, 31 and 42 saved.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "platform/vcl/stdctrls.h"
#include "toolkit/core/wcontrol.h"

class TWGrid;
class TWText;

// The grid's side of a filter-state link: the grid takes text as its
// filter-state text (null: it forgets the text it has). The grid unit
// installs it; the grid empties the text's caption when its filter is
// removed and calls GridGone when it is freed.
using TFilterStateLink = void (*)(TWGrid* grid, TWText* text);
void SetFilterStateLink(TFilterStateLink link);

// The toolkit's static text: a class-library static text that a window makes in
// code and its settings text can name, move and restyle.
class TWText : public TWControl<TWText, TStaticText> {
 public:
  static constexpr std::string_view kClassName = "TWText";
  explicit TWText(TComponent* owner);
  ~TWText() override;
  using TWControl::CreateX;  // name, owner and parent
  static std::span<const TPropDesc<TWText>> Table();

  const std::string& FilterState() const { return FFilterState; }
  // Links the window's grid of that name (none when there is none), after
  // leaving the grid linked before.
  void SetFilterState(std::string_view name);
  TWGrid* FilterGrid() const { return FGridObj; }
  // The linked grid is being freed.
  void GridGone() { FGridObj = nullptr; }

  // ---- protocol (virtual, since the clock text has a table of its own)
  TWOps PublishedOps() const override;
  virtual void LoadPropsIn(TPropStream& r);
  void Masht(TMashtMode mode) override;
  void EnabledA(bool on) override { SetEnabled(on); }

  bool FDynamicText = false;

 protected:
  // The table's reading, then the design font size.
  template <class T>
  void LoadTable(std::span<const TPropDesc<T>> rows, T& self, TPropStream& r) {
    ::LoadPropsIn(rows, self, r, TUnknownProp::kPassOver);
    FMPrp.foz = Font().Size();
  }

 private:
  std::string FFilterState;
  TWGrid* FGridObj = nullptr;
};
