// The data-bound controls' slots in the settings modules' class tables.
#include "toolkit/data/dataclasses.h"

#include <cstdint>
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

namespace {

template <class T>
void Make(std::string_view name, TWForm& form, TWinControl& parent, const std::uint8_t* data, std::int32_t high) {
  T* c = T::CreateX(name, &form, &parent, "", "");
  c->FixMade();
  c->LoadProps(data, high);
}

}  // namespace

void RegDataClasses(bool on) {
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
  make("TWEdit", &Make<TWEdit>);
  make("TWDateEdit", &Make<TWDateEdit>);
  make("TWDateIntervalEdit", &Make<TWDateIntervalEdit>);
  make("TWMemo", &Make<TWMemo>);
  make("TWRadioGroup", &Make<TWRadioGroup>);
  make("TWComboBox", &Make<TWComboBox>);
  make("TWCheckBox", &Make<TWCheckBox>);
  make("TWCheckListBox", &Make<TWCheckListBox>);
}
