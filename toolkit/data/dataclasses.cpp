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
#include "toolkit/data/wlookup.h"
#include "toolkit/data/wmemo.h"
#include "toolkit/data/wradio.h"

namespace {

template <class T>
void Make(std::string_view name, TWForm& form, TWinControl& parent, const std::uint8_t* data, std::int32_t high) {
  T::CreateX(name, &form, &parent, "", "")->LoadProps(data, high);
}

}  // namespace

void RegDataClasses() {
  SetUserClassReg("TWEdit", &TWEdit::RegClassQYFRE);
  SetUserClassReg("TWDateEdit", &TWDateEdit::RegClassQYFRE);
  SetUserClassReg("TWDateIntervalEdit", &TWDateIntervalEdit::RegClassQYFRE);
  SetUserClassReg("TCButton", &TCButton::RegClassQYFRE);
  SetUserClassReg("TGButton", &TGButton::RegClassQYFRE);
  SetUserClassReg("TWGuider", &TWGuider::RegClassQYFRE);
  SetUserClassReg("TWMemo", &TWMemo::RegClassQYFRE);
  SetUserClassReg("TWRadioGroup", &TWRadioGroup::RegClassQYFRE);
  SetUserClassReg("TWComboBox", &TWComboBox::RegClassQYFRE);
  SetUserClassReg("TWCheckBox", &TWCheckBox::RegClassQYFRE);
  SetUserClassReg("TWCheckListBox", &TWCheckListBox::RegClassQYFRE);
  SetUserControlMaker("TWEdit", &Make<TWEdit>);
  SetUserControlMaker("TWDateEdit", &Make<TWDateEdit>);
  SetUserControlMaker("TWDateIntervalEdit", &Make<TWDateIntervalEdit>);
  SetUserControlMaker("TWMemo", &Make<TWMemo>);
  SetUserControlMaker("TWRadioGroup", &Make<TWRadioGroup>);
  SetUserControlMaker("TWComboBox", &Make<TWComboBox>);
  SetUserControlMaker("TWCheckBox", &Make<TWCheckBox>);
  SetUserControlMaker("TWCheckListBox", &Make<TWCheckListBox>);
}
