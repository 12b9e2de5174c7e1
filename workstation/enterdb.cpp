// The sign-in dialog; see enterdb.h.
#include "workstation/enterdb.h"

#include "foundation/cp1251.h"
#include "foundation/errtext.h"
#include "foundation/files.h"
#include "foundation/msgbox.h"
#include "foundation/sysinfo.h"
#include "localdata/recutil.h"
#include "toolkit/core/design.h"

namespace {

// Builds the sign-in dialog from code and carries a record through it. The constructor applies the
// form's design, creates the controls, measures the connect button's gap and then fills FRec, the
// 866 copy to which four edits are bound. The login combo box is not bound, so LogsList copies its
// text into FRec.log when the connect button is clicked. The click then ends the modal loop with
// mrOk, and ShowEnterDB takes Result before it deletes the dialog.
constexpr std::uint8_t kBold = 1;
constexpr std::uint8_t kBevelFlat = 3;
constexpr std::uint8_t kWidthByText = 1;
// Bit sets counted from bit 0 as left, top, right, bottom: 0x06 is 2 + 4, top and right; 0x0C is 4
// + 8, right and bottom.
constexpr std::uint8_t kAnchorsTopRight = 0x06, kAnchorsRightBottom = 0x0C;

// The record's texts from one code page to the other.
template <class Conv>
REBOK Recoded(const REBOK& r, Conv conv) {
  // Starting from a full copy carries over whatever the record holds besides the six texts
  // converted below.
  REBOK out = r;
  // The converters change a std::string in place, so each field goes out to a string and back. The
  // generic parameter lets one lambda serve fields of different types.
  auto one = [&](auto& field) {
    std::string s(field.view());
    conv(s);
    field.assign(s);
  };
  one(out.log);
  one(out.psw);
  one(out.dan);
  one(out.sen);
  one(out.nen);
  one(out.tag);
  return out;
}

// The caption label of an edit: its place, and Arial 16 bold where the edit's font is Arial 16.
TDesign& Label(TDesign& d, int left, int top, bool large) {
  // Obj opens the nested label and End returns to the edit's own properties, so a caller can go on
  // setting those.
  d.Obj(50).Int(4, left).Int(5, top);
  if (large) d.Font(24, "Arial", 16, kBold);
  return d.End();
}

// An edit of the record: Arial 16, flat, without a border, 207 wide and 30 high.
TDesign RecordEdit(int top, std::string_view caption, std::string_view field, int labelLeft, int labelTop) {
  // labelLeft shrinks as the caption grows, from 160 for the password to 14 for the server's
  // network name, because the label stands to the left of the edit at 249.
  TDesign d;
  d.Byte(21, kBevelFlat).Bool(62, true).Byte(24, 0).Font(34, "Arial", 16);
  d.Int(4, 249).Int(5, top).Int(7, 30).Str(57, caption).Int(6, 207).Str(63, field);
  // Label returns a reference to the local d; returning by value copies it before d is gone.
  return Label(d, labelLeft, labelTop, true);
}

// A read-only indicator as wide as its widest text.
TDesign Indicator(std::string_view widthText, int left, int width, int labelLeft, bool ownFont) {
  TDesign d;
  d.Bool(45, true).Str(69, widthText).Byte(68, kWidthByText).Bool(13, false);
  if (ownFont) d.Bool(41, false).Obj(34).Int(2, 16711680).End();
  d.Bool(62, true).Int(4, left).Int(5, 11).Int(6, width).Int(7, 23).Byte(21, kBevelFlat).Byte(24, 0);
  return Label(d, labelLeft, 11, false);
}

}  // namespace

TEnterDB::TEnterDB(const REBOK& x) : TWForm(Application) {
  const TDesign d = TDesign()
                        .Str(25, "Название формы"_w)
                        .Int(4, 663)
                        .Int(5, 187)
                        .Int(27, 598)
                        .Int(26, 227)
                        .Int(28, 12632256)
                        .Bool(20, true)
                        .Int(65, 1920)
                        .Int(66, 1080)
                        .Font(40, "Arial", 12)
                        .Bool(67, false);
  ApplyDesign(this, d);
  FSettsName = "ENTERDB";
  CreateControls();
  // Must be read while the controls still stand where the design put them, because SetShortMode
  // moves the button: 200 - 82 - 115 = 3.
  FzConnect = BTNCONNECT->Top() - PANEXT->Top() - PANEXT->Height();
  // Assigned in place, since the edits already hold the addresses of FRec's fields.
  FRec = Recoded(x, [](std::string& s) { WinToDosK(s); });
  KeybState();
  RegenAll();
  FLogsListFile = kLogsListFile;
  if (FileExist(FLogsListFile)) CMBLOGIN->SetItems(LoadLogsList(FLogsListFile));
  // Taken from x and not from FRec, whose login is already in 866 while the combo box works in
  // 1251.
  CMBLOGIN->SetText(std::string(x.log.view()));
}

void TEnterDB::CreateControls() {
  PANLOG = TWPanel::CreateX("PANLOG", this, this);
  CMBLOGIN = TWComboBox::CreateX("CMBLOGIN", this, PANLOG, "", "");
  EDTPASSWORD = TWEdit::CreateX("EDTPASSWORD", this, PANLOG, "Пароль"_w, "");
  TXTLANG = TWEdit::CreateX("TXTLANG", this, PANLOG, "", "");
  TXTCAPS = TWEdit::CreateX("TXTCAPS", this, PANLOG, "", "");
  BTNEXT = TWButton::CreateX("BTNEXT", this, PANLOG);
  PANEXT = TWPanel::CreateX("PANEXT", this, this);
  EDTDB = TWEdit::CreateX("EDTDB", this, PANEXT, "Имя Базы Данных"_w, "");
  EDTSDB = TWEdit::CreateX("EDTSDB", this, PANEXT, "Имя сервера СУБД"_w, "");
  EDTSERVER = TWEdit::CreateX("EDTSERVER", this, PANEXT, "Сетевое имя сервера"_w, "");
  BTNSHO = TWButton::CreateX("BTNSHO", this, PANEXT);
  // Sits on the form itself, so hiding PANEXT leaves it in view.
  BTNCONNECT = TWButton::CreateX("BTNCONNECT", this, this);
  TIMER = TWTimer::CreateX("TIMER", this);

  // The edits get raw addresses inside FRec, so FRec must stay in place for as long as they are
  // bound.
  EDTPASSWORD->SetDataPointer(fbtStrn, 64, &FRec.psw, nullptr);
  EDTDB->SetDataPointer(fbtStrn, 78, &FRec.dan, nullptr);
  EDTSDB->SetDataPointer(fbtStrn, 78, &FRec.sen, nullptr);
  EDTSERVER->SetDataPointer(fbtStrn, 78, &FRec.nen, nullptr);
  BTNEXT->OnClick = [this](TControl*) { BTNEXTEvent(); };
  BTNSHO->OnClick = [this](TControl*) { BTNSHOEvent(); };
  BTNCONNECT->OnClick = [this](TControl*) { BTNCONNECTEvent(); };
  TIMER->SetInterval(500);
  TIMER->OnTimer = [this](TTimer*) { TIMEREvent(); };

  const std::string section = "Панель обязательных атрибутов регистрации"_w;
  ApplyDesign(PANLOG, TDesign().Str(53, section).Bool(57, true).Int(4, 0).Int(5, 0).Int(6, 598).Int(7, 79));
  TDesign login;
  login.Int(44, 1).Str(52, "Имя регистрации"_w).Byte(18, csDropDown).Int(6, 207).Byte(16, kBevelFlat).Bool(53, true);
  login.Int(4, 249).Int(5, 5).Font(30, "Arial", 16).Int(7, 30);
  ApplyDesign(CMBLOGIN, login.Obj(50).Int(4, 60).Int(5, 8).Font(24, "Arial", 16, kBold).End());
  TDesign password = RecordEdit(41, "Пароль"_w, "FRec.psw", 160, 44);
  ApplyDesign(EDTPASSWORD, password.Int(47, 0).Byte(56, '*'));
  // Both indicators fit the 598 wide panel on one row: the first ends at 469 + 29 = 498, the
  // second runs from 504 to 588. Each label stands 10 to the left of its edit.
  ApplyDesign(TXTLANG, Indicator("RU", 469, 29, 459, false));
  ApplyDesign(TXTCAPS, Indicator("Caps Lock", 504, 84, 494, true));
  ApplyDesign(BTNEXT, TDesign()
                    .Set(15, kAnchorsRightBottom)
                    .Bool(33, false)
                    .Str(18, "")
                    .Str(44, "DOWNB_BMP")
                    .Bool(46, true)
                    .Int(4, 570)
                    .Int(5, 54)
                    .Int(6, 25)
                    .Int(7, 20));
  const std::string extSection = "Панель дополнительных атрибутов регистрации"_w;
  ApplyDesign(PANEXT, TDesign().Str(53, extSection).Bool(57, true).Int(4, 0).Int(5, 82).Int(6, 598).Int(7, 115));
  ApplyDesign(EDTDB, RecordEdit(10, "Имя Базы Данных"_w, "FRec.dan", 48, 13));
  ApplyDesign(EDTSDB, RecordEdit(43, "Имя сервера СУБД"_w, "FRec.sen", 41, 46));
  ApplyDesign(EDTSERVER, RecordEdit(76, "Сетевое имя сервера"_w, "FRec.nen", 14, 79));
  ApplyDesign(BTNSHO, TDesign()
                    .Set(15, kAnchorsTopRight)
                    .Bool(33, false)
                    .Int(4, 568)
                    .Int(5, 4)
                    .Int(6, 26)
                    .Int(7, 20)
                    .Str(18, "")
                    .Str(44, "UPB_BMP")
                    .Bool(46, true));
  ApplyDesign(BTNCONNECT, TDesign()
                        .Str(18, "Соединиться"_w)
                        .Bool(20, true)
                        .Bool(46, true)
                        .Int(4, 460)
                        .Int(5, 200)
                        .Int(6, 138)
                        .Int(7, 27));
}

// Until LogsList has run, the login in here is still the one the dialog was opened with.
REBOK TEnterDB::Result() const {
  REBOK r = Recoded(FRec, [](std::string& s) { DosToWinK(s); });
  // The password goes as typed: its 866 copy cannot hold every character of 1251.
  r.psw.assign(EDTPASSWORD->Text());
  return r;
}

void TEnterDB::BTNCONNECTEvent() {
  // Has to come before the modal result, because it puts the chosen login into FRec.
  LogsList();
  SetModalResult(mrOk);
}

void TEnterDB::LogsList() {
  const std::string login = CMBLOGIN->Text();
  // A separate copy, as WinToDosK converts in place and the list file is given the 1251 text.
  std::string dos = login;
  WinToDosK(dos);
  FRec.log.assign(dos);
  // The sign-in goes on without the list; the user learns that it was not kept.
  std::uint32_t err = 0;
  if (!RememberLogin(FLogsListFile, login, err))
    MessageWarning("Ошибка ["_w + std::to_string(err) + "]: " + ErrorText(static_cast<std::int32_t>(err)), FLogsListFile);
  // Read back from the file, so after a failed write the combo box offers what the file really
  // holds.
  CMBLOGIN->SetItems(LoadLogsList(FLogsListFile));
}

void TEnterDB::KeybState() {
  TXTLANG->SetText(std::string(KbdLang().view()));
  TXTCAPS->SetText(CapsLockOn() ? "Caps Lock" : "");
}

void TEnterDB::SetShortMode(bool v) {
  PANEXT->SetVisible(!v);
  BTNEXT->SetVisible(v);
  // Asked after the panel was switched, so the button goes under whichever panel is now lowest: in
  // design units 82 + 115 + 3 = 200 extended, 0 + 79 + 3 = 82 short.
  const TWPanel* above = PANEXT->Visible() ? PANEXT : PANLOG;
  BTNCONNECT->SetTop(above->Top() + above->Height() + FzConnect);
}

void TEnterDB::AfterMasht() {
  PosOnScreen(pscCenter);
  SetShortMode(true);
}

bool ShowEnterDB(REBOK& rec) {
  auto* dlg = new TEnterDB(rec);
  const bool ok = dlg->ShowModal() == mrOk;
  // A cancelled dialog leaves rec untouched. The result reads the password edit, so it must be
  // taken before the delete.
  if (ok) rec = dlg->Result();
  delete dlg;
  return ok;
}
