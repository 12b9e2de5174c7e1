// The data-bound controls' slots in the settings modules' class tables.
#include "toolkit/data/dataclasses.h"

#include <string_view>

#include "toolkit/core/wusers.h"
#include "toolkit/data/wcbutton.h"
#include "toolkit/data/wcheck.h"
#include "toolkit/data/wchklist.h"
#include "toolkit/data/wcombo.h"
#include "toolkit/data/wdateedit.h"
#include "toolkit/data/wedit.h"
#include "toolkit/data/wgrid.h"
#include "toolkit/data/wlookup.h"
#include "toolkit/data/wmemo.h"
#include "toolkit/data/wradio.h"

// Runs one list of names for both directions: with on true each slot gets its function, with on
// false the same slot gets nullptr, so a class added here is also cleared at the end without a
// second list.
void RegDataClasses(bool on) {
  // The flag is applied here and not at the calls below: with on false, the TWEdit line ends up as
  // SetUserClassReg("TWEdit", nullptr).
  const auto reg = [on](std::string_view cls, TRegClassFn fn) { SetUserClassReg(cls, on ? fn : nullptr); };
  const auto make = [on](std::string_view cls, TUserControlMaker fn) { SetUserControlMaker(cls, on ? fn : nullptr); };
  reg("TWEdit", &TWEdit::RegClassQYFRE);
  reg("TWDateEdit", &TWDateEdit::RegClassQYFRE);
  reg("TWDateIntervalEdit", &TWDateIntervalEdit::RegClassQYFRE);
  reg("TCButton", &TCButton::RegClassQYFRE);
  reg("TGButton", &TGButton::RegClassQYFRE);
  reg("TWGuider", &TWGuider::RegClassQYFRE);
  reg("TWMemo", &TWMemo::RegClassQYFRE);
  reg("TWRadioGroup", &TWRadioGroup::RegClassQYFRE);
  reg("TWComboBox", &TWComboBox::RegClassQYFRE);
  reg("TWCheckBox", &TWCheckBox::RegClassQYFRE);
  reg("TWCheckListBox", &TWCheckListBox::RegClassQYFRE);
  reg("TWGrid", &TWGrid::RegClassQYFRE);
  // Each name given a maker also has a registration above. TCButton, TGButton, TWGuider and TWGrid
  // are registered without one, so settings can address them but this function offers no way to
  // create them.
  make("TWEdit", &MakeUserControl<TWEdit>);
  make("TWDateEdit", &MakeUserControl<TWDateEdit>);
  make("TWDateIntervalEdit", &MakeUserControl<TWDateIntervalEdit>);
  make("TWMemo", &MakeUserControl<TWMemo>);
  make("TWRadioGroup", &MakeUserControl<TWRadioGroup>);
  make("TWComboBox", &MakeUserControl<TWComboBox>);
  make("TWCheckBox", &MakeUserControl<TWCheckBox>);
  make("TWCheckListBox", &MakeUserControl<TWCheckListBox>);
}
