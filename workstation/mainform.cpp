// The workstation's main window; see mainform.h.
#include "workstation/mainform.h"

#include <array>
#include <vector>

#include "foundation/apsets.h"
#include "foundation/cp1251.h"
#include "foundation/errtext.h"
#include "platform/vcl/menus.h"
#include "toolkit/core/design.h"
#include "toolkit/core/wapp.h"
#include "workstation/connsets.h"
#include "workstation/sers.h"

namespace {

// Builds the supplier's main window and moves it between signed out and signed in. Menu clicks end
// in OpenListWindow, which either signs out or calls the maker installed for that kind, passing
// the supplier held by the sign-in object. Progress travels the other way as posted messages,
// which WndProc turns into status bar texts. Signing out has a fixed order: list windows go first,
// because their cursors need the connection, then the connection is closed, and only then is the
// signed-out state restored. The maker table is shared by the whole process and its slot 0 stays
// empty, since kind 0 means signing out.
std::array<TListWindowMaker, 6> gMakers{};

// The cast is unchecked, so the tree given to the window must really be a TApplicSets.
bool SaveSets(TObjeList* sets) { return static_cast<TApplicSets*>(sets)->Save(); }

// The texts of the sign-in steps 1..9.
constexpr std::string_view kSteps[] = {
    cp1251::kText<"Закрыть соединение с БД">,   cp1251::kText<"Соединение закрыто">,
    cp1251::kText<"Не активное соединение">,    cp1251::kText<"Установка соединения с БД">,
    cp1251::kText<"Соединение активно">,        cp1251::kText<"Соединение установлено">,
    cp1251::kText<"Проверка пользователя в БД">, cp1251::kText<"Регистрация пользователя в БД">,
    cp1251::kText<"Пользователь найден">};

// ---- design values ------------------------------------------------------------

TDesign WindowDesign() {
  return TDesign()
      .Str(70, "Main")
      .Byte(41, fsMDIForm)
      .Str(25, "Название формы"_w)
      .Int(4, 22)
      .Int(5, 28)
      .Int(71, 1857)
      .Int(27, 1857)
      .Int(72, 955)
      .Int(26, 955)
      .Bool(20, false)
      .Int(28, 12105904)
      .Int(65, 1920)
      .Int(66, 1080)
      .Font(40, "Courier New", 12)
      .Byte(54, poDesigned);
}

// An edit of the sign-in panel with its caption label.
TDesign EditDesign(int left, int top, int labelLeft, int labelTop, char password) {
  // Values after Obj(50) belong to the caption label until End, which is why 4 and 5 occur twice:
  // first for the edit, then for its label. A password of 0 leaves the edit's text readable.
  TDesign d;
  if (password) d.Byte(56, static_cast<std::uint8_t>(password));
  return d.Bool(62, true)
      .Int(4, left)
      .Int(5, top)
      .Int(6, 222)
      .Int(7, 27)
      .Obj(50)
      .Int(4, labelLeft)
      .Int(5, labelTop)
      .End();
}

}  // namespace

void SetListWindowMaker(int kind, TListWindowMaker maker) {
  // Kinds outside 1..5 are ignored, and a null maker takes an installed one out again.
  if (kind >= 1 && kind <= 5) gMakers[static_cast<std::size_t>(kind)] = maker;
}

// FSignIn receives this window before its controls exist: the edits stay null until DoCreate, so
// the sign-in's constructor must not ask for login text or focus.
TFormMAIN::TFormMAIN(TComponent* owner, TObjeList* sets, const InstallSettings& install)
    : TWForm(owner), FSets(sets), FSignIn(*this, sets, SaveSets, install) {
  const TDesign d = WindowDesign();
  ApplyDesign(this, d);
  DoCreate();
}

TFormMAIN::~TFormMAIN() {
  // The list windows close their cursors while the connection still holds them.
  while (MDIChildCount() > 0) delete MDIChildren(MDIChildCount() - 1);
  // The handle passes through a local and is stored back, so CurrentConnection ends up as the
  // disconnect left it; an error from the call is dropped.
  std::int32_t handle = CurrentConnection, ignored = 0;
  DisconnectDatabase(handle, ignored);
  CurrentConnection = handle;
  Connected = false;
}

TMenuItem* TFormMAIN::NewItem(std::string_view name, std::string_view caption, void (TFormMAIN::*handler)()) {
  auto* item = new TMenuItem(this);
  item->SetName(name);
  item->SetCaption(caption);
  // The click captures this window, which also owns the item. Without a handler OnClick stays
  // unset, as for MI00, which only holds a submenu.
  if (handler) item->OnClick = [this, handler](TMenuItem*) { (this->*handler)(); };
  return item;
}

void TFormMAIN::DoCreate() {
  InDoCreate();
  STATUSBAR = TWStatusBar::CreateX("STATUSBAR", this, this);
  PNAUTOR = TWPanel::CreateX("PNAUTOR", this, this);
  EDLOG = TWEdit::CreateX("EDLOG", this, PNAUTOR, "Логин"_w, "");
  EDPAS = TWEdit::CreateX("EDPAS", this, PNAUTOR, "Пароль"_w, "");
  BTOK = TWButton::CreateX("BTOK", this, PNAUTOR);
  BTOK->OnClick = [this](TControl*) { FSignIn.SignIn(); };

  MI05 = NewItem("V00031", "[Отказы/Извещения]"_w, &TFormMAIN::V00047);
  MI04 = NewItem("V00030", "[Накладные]"_w, &TFormMAIN::V00046);
  MI03 = NewItem("V00029", "[Заявки]"_w, &TFormMAIN::V00045);
  MI02 = NewItem("V00028", "[Прайс-лист]"_w, &TFormMAIN::V00044);
  MI01 = NewItem("V00027", "[Клиенты]"_w, &TFormMAIN::V00043);
  MI001 = NewItem("V00026", "Авторизация"_w, &TFormMAIN::V00042);
  MI000 = NewItem("V00025", "Все объекты заново"_w, &TFormMAIN::V00041);
  MI00 = NewItem("V00024", "БД"_w);
  MI00->Add(MI000);
  MI00->Add(MI001);
  auto* bar = new TMainMenu(this);
  bar->SetName("V00023");
  // This list fixes the order in the bar, from MI00 to MI05; the order in which the items were
  // made above does not matter.
  for (TMenuItem* item : {MI00, MI01, MI02, MI03, MI04, MI05}) bar->Items()->Add(item);
  SetMenu(bar);

  FSettsName = "MAIN";
  LoadProgressPanels(STATUSBAR);
  ApplyDesign(PNAUTOR, TDesign().Int(4, 773).Int(5, 375).Int(6, 318).Int(7, 209).Str(25, "").Bool(57, true));
  ApplyDesign(EDLOG, EditDesign(41, 37, 41, 17, 0));
  ApplyDesign(EDPAS, EditDesign(40, 89, 42, 70, '*'));
  ApplyDesign(BTOK,
        TDesign().Int(4, 80).Int(5, 133).Int(6, 155).Int(7, 31).Str(18, "Авторизация"_w).Bool(46, true));
}

void TFormMAIN::StartMainWindow() {
  // Resetting before Show means the window first appears centred and without menus.
  // OpenListWindow(0) resets it once more through ShowSignInPanel, when the login field can take
  // the focus.
  ResetMainWindow();
  Show();
  if (FSets) static_cast<TApplicSets*>(FSets)->TellUnreadable();
  OpenListWindow(0);
}

void TFormMAIN::ResetMainWindow() {
  SetCaption("Поставщик  v.001: "_w);
  // The key code is passed by reference, so the sign-in can swallow a key by setting it to 0, as
  // happens with Escape (27).
  auto hook = [this](TWinControl*, std::int32_t& code) { FSignIn.SignInKeyDown(code); };
  EDLOG->FOnKeyb = hook;
  EDPAS->FOnKeyb = hook;
  SetPosition(poScreenCenter);
  HideMenus();
  FSignIn.FSELID = 0;
  // The whole record is wiped, so the endpoint must be put back afterwards: the sign-in steps show
  // it in brackets in the status bar.
  FSignIn.FAuthorization = REBOK{};
  FSignIn.FAuthorization.nen.assign(GetConnComputerName(FSets));
  EDLOG->SetText(GetConnLogin(FSets));
  EDPAS->SetText(GetConnPsw(FSets));
}

void TFormMAIN::ShowSignInPanel(bool visible) {
  PNAUTOR->SetVisible(visible);
  // Hiding must stop here: it follows a successful sign-in, and going on would close the new
  // connection.
  if (!visible) return;
  std::int32_t ignored = 0;
  // Runs before ResetMainWindow, which wipes the supplier and authorization that FSignIn still
  // holds at this point.
  FSignIn.RegisterUserOnServer(false, ignored);
  ResetMainWindow();
  // The panel takes the keys in its login field, the last login selected:
  // the user types a login over it, then Tab, the password and Enter.
  EDLOG->SetFocus();
  EDLOG->SelectAll();
}

void TFormMAIN::OpenListWindow(int kind) {
  if (kind == 0) {
    if (CloseChildWindows()) ShowSignInPanel(true);
  } else if (kind >= 1 && kind <= 5 && gMakers[static_cast<std::size_t>(kind)]) {
    // A maker may fail to produce a window. Without the count, MDIChildren(0) would then be an
    // older window and would be moved by mistake.
    const int before = MDIChildCount();
    gMakers[static_cast<std::size_t>(kind)](*this, FSignIn.FSELID);
    if (MDIChildCount() > before) CascadeListWindow(MDIChildren(0));
  }
}

// Each list window opens at its design place, which several share: stacked
// there, only the newest would show. A step that would take any of the window
// past the area's edge is not taken: one window hiding another is better than
// one out of sight.
void TFormMAIN::CascadeListWindow(TForm* w) {
  // The window itself is left out, or its own place would always count as taken; hidden windows do
  // not count either.
  auto taken = [&](int x, int y) {
    for (int i = 0; i < MDIChildCount(); ++i)
      if (TForm* c = MDIChildren(i); c != w && c->Visible() && c->Left() == x && c->Top() == y) return true;
    return false;
  };
  const int step = w->Borders().Top;
  const TRect area = MDIArea();
  int x = w->Left(), y = w->Top();
  // A step of 0 would never leave a taken place, hence the check. With a step of 30, a window
  // opened at 96, 37 tries 126, 67, then 156, 97. The early return leaves it where it opened,
  // since only x and y have changed so far.
  while (step > 0 && taken(x, y)) {
    if (x + step + w->Width() > area.Right - area.Left || y + step + w->Height() > area.Bottom - area.Top) return;
    x += step;
    y += step;
  }
  w->SetBounds(x, y, w->Width(), w->Height());
}

bool TFormMAIN::CloseChildWindows() {
  // Closing one window may destroy others, so the list is taken beforehand and guarded: a window
  // already gone gives null and is skipped.
  std::vector<TGuarded<TForm>> children;
  for (int i = MDIChildCount() - 1; i >= 0; --i) children.emplace_back(MDIChildren(i));
  for (const auto& c : children)
    if (TForm* f = c.get()) f->Close();
  // A closed window only asked the loop to free it; it goes now, while the
  // connection its cursors belong to is still open. Its queued release then
  // finds no window.
  for (const auto& c : children)
    if (TForm* f = c.get(); f && f->ReleasePending()) delete f;
  // Counts afresh, so a window that refused to close makes this false and OpenListWindow(0) does
  // not sign out.
  return MDIChildCount() == 0;
}

void TFormMAIN::HideMenus() {
  if (!Menu()) return;
  TMenuItem* root = Menu()->Items();
  for (int i = 0; i < root->Count(); ++i) HideMenuTree(root->Items(i));
}

void TFormMAIN::HideMenuTree(TMenuItem* item) {
  for (int i = 0; i < item->Count(); ++i) HideMenuTree(item->Items(i));
  item->SetVisible(false);
}

// Parents are left alone, so an item under a hidden parent stays out of sight; ShowMenuPath covers
// that case.
void TFormMAIN::ShowMenuTree(TMenuItem* item) {
  for (int i = 0; i < item->Count(); ++i) ShowMenuTree(item->Items(i));
  item->SetVisible(true);
}

void TFormMAIN::ShowMenuParents(TMenuItem* item) {
  // The parents below the menu's root item, from the top down.
  std::vector<TMenuItem*> chain;
  // The root is the item without a parent and is left out. For MI001 the chain is just MI00; for a
  // top-level item such as MI01 it is empty.
  for (TMenuItem* p = item->Parent(); p && p->Parent(); p = p->Parent()) chain.push_back(p);
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) (*it)->SetVisible(true);
  item->SetVisible(true);
}

void TFormMAIN::ShowMenuPath(TMenuItem* item) {
  ShowMenuParents(item);
  ShowMenuTree(item);
}

void TFormMAIN::ShowSupplierMenus() {
  // MI001 sits under MI00, so its parent must be shown too; this leaves its sibling MI000 hidden.
  // The others are top-level items, and MI02 is deliberately not among them.
  ShowMenuPath(MI001);
  for (TMenuItem* item : {MI01, MI03, MI04, MI05}) ShowMenuTree(item);
}

void TFormMAIN::SetStatusPanels(std::string_view a, std::string_view b, std::string_view c) {
  const std::string_view texts[] = {a, b, c};
  // Panel 0 keeps its fixed text, so text 0 goes to panel 1. The PanelCount check covers a bar
  // with fewer panels.
  for (int i = 1; i <= 3 && i < STATUSBAR->PanelCount(); ++i) STATUSBAR->Panel(i)->SetText(texts[i - 1]);
}

void TFormMAIN::PostStatus(std::int32_t wParam, std::int32_t lParam) {
  // Posting returns at once; the bar changes only when the message loop delivers the message.
  PostMessage(Handle(), WM_SIGNINSTATUS, static_cast<WPARAM>(wParam), lParam);
}

void TFormMAIN::SignInStatus(WPARAM kind, LPARAM value) {
  // The range check protects the table: step 9 reads kSteps[8], while 0 or 10 leaves the bar as it
  // was. The endpoint is read on delivery, not when the step was posted.
  if (kind == 0 && value >= 1 && value <= 9) {
    SetStatusPanels("", "[" + std::string(FSignIn.FAuthorization.nen.view()) + "]", kSteps[value - 1]);
  } else if (kind == 1) {
    SetStatusPanels("", "TurvSQL", "Ошибка: "_w + ErrorText(static_cast<std::int32_t>(value)));
  }
}

void TFormMAIN::WndProc(TMessage& m) {
  if (WAppMessageHook(m)) return;
  switch (m.Msg) {
    case WM_SIGNINSTATUS:
      SignInStatus(m.WParam, m.LParam);
      return;
    case WM_VERSIONSEARCH:
      SetStatusPanels("", "Обновление"_w, "Поиск новой версии программы"_w);
      return;
    case WM_CONNBROKEN:
      // The service repairs a broken link itself; the user only learns of it.
      SetStatusPanels("", "TurvSQL", kSteps[2]);
      return;
    case WM_STOPQUERY:
      // The message carries a record that is freed by being taken here, so this case is needed
      // although it shows nothing.
      TakeStopQuery(m.WParam);
      return;
    default:
      TWForm::WndProc(m);
  }
}
