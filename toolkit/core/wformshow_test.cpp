// The base window's life: numbers and the chain, the default menu, the finders
// over its lists, the show and close orders, the window procedure's messages,
// paint and resize, and the minimized-window link.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "foundation/cp1251.h"
#include "foundation/msgbox.h"
#include "platform/vcl/extctrls.h"
#include "platform/vcl/menus.h"
#include "platform/vcl/stdctrls.h"
#include "testing/testpng.h"
#include "toolkit/core/wform.h"
#include "toolkit/core/winfit.h"

namespace {

using Log = std::vector<std::string>;

// A window that reports its settings hooks, its scaling hook and the
// toolkit's messages (after handling them).
struct LogForm : TWForm {
  LogForm(TComponent* owner, Log& log, std::string name) : TWForm(owner), log_(log), name_(std::move(name)) {}
  void LoadSettsForm() override { log_.push_back(name_ + ".Load"); }
  void SaveSettsForm() override { log_.push_back(name_ + ".Save"); }
  void AfterMasht() override { log_.push_back(name_ + ".AfterMasht"); }
  void WndProc(TMessage& m) override {
    TWForm::WndProc(m);
    if (m.Msg >= 1025 && m.Msg <= 2000) log_.push_back(name_ + ":" + std::to_string(m.Msg) + "/" + std::to_string(m.WParam));
  }
  Log& log_;
  std::string name_;
};

// A control of a given kind in a window's lists (in FCtrl only when the
// window owns it), reporting what the window asks of it.
struct Ctl : TWinControl, IWProtocol {
  Ctl(TWForm* f, TComponent* owner, TWKind kind, Log& log, const std::string& name)
      : TWinControl(owner), form_(f), kind_(kind), log_(log) {
    SetName(name);
    SetParent(f);
    if (owner == f) f->AddCtrl(this);
    f->AddLCtr(this);
  }
  ~Ctl() override {
    form_->DelCtrl(this);
    form_->DelLCtr(this);
  }
  TWKind WKind() const override { return kind_; }
  TWOps PublishedOps() const override { return Ops({TWOp::ForAnchors, TWOp::Masht, TWOp::SaveValue}); }
  void ForAnchors() override { Note("ForAnchors"); }
  void Masht(TMashtMode) override { Note("Masht"); }
  void RegenSelf() override { Note("RegenSelf"); }
  void RegenCursor(std::int32_t cursor, bool flag) override { Note("RegenCursor" + std::to_string(cursor) + std::to_string(flag)); }
  void CloseSourceNyr() override { Note("CloseSource"); }
  void CloseCellEditor() override { Note("CloseEditor"); }
  void SaveValue() override { Note("SaveValue"); }
  TWStatusPanel* StatPanel(std::string_view name) override {
    for (const std::string& p : panels)
      if (p == name) return reinterpret_cast<TWStatusPanel*>(const_cast<std::string*>(&p));
    return nullptr;
  }
  void WndProc(TMessage& m) override {
    if (m.Msg >= 1025 && m.Msg <= 2000 && (m.Msg != WM_WRESIZED || noteResize)) Note(std::to_string(m.Msg));
    TWinControl::WndProc(m);
  }
  void Note(const std::string& what) { log_.push_back(Name() + "." + what); }
  std::vector<std::string> panels;
  bool noteResize = false;  // 1060 comes with every resize of the window
  TWForm* form_;
  TWKind kind_;
  Log& log_;
};

// A link as the action-label unit makes it: a component of the panel that
// leaves its owner window's list and its window's reference when freed.
struct TestLink : TComponent, TWFormLink {
  TestLink(TWForm& f, TWinControl& panel) : TComponent(&panel), form_(&f), owner_(dynamic_cast<TWForm*>(f.Owner())) {
    owner_->AddActRef(this);
  }
  ~TestLink() override {
    owner_->DelActRef(this);
    if (form_->ActRef() == this) form_->SetActRef(nullptr);
  }
  TWForm* LinkedForm() const override { return form_; }
  void SetLinkCaption(std::string_view c) override { caption = c; }
  std::string caption;
  TWForm* form_;
  TWForm* owner_;
};

TWFormLink* MakeTestLink(TWForm& f, TWinControl& panel) { return new TestLink(f, panel); }

class WFormLifeTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { setenv("QT_QPA_PLATFORM", "offscreen", 1); }
  void SetUp() override { new TApplication(); }
  void TearDown() override {
    SetMesBoxProvider(nullptr);
    SetFormLinkMaker(nullptr);
    Screen->SetSizeForTest(0, 0);
    delete Application;
  }
  static std::vector<std::int32_t> Chain() {
    std::vector<std::int32_t> n;
    for (TWForm* f = TWForm::FirstWindow(); f; f = f->NextWindow()) n.push_back(f->HandleNyr());
    return n;
  }
};

TEST_F(WFormLifeTest, NumbersAreNeverReusedAndTheChainKeepsCreationOrder) {
  auto* a = new TWForm(nullptr);
  auto* b = new TWForm(nullptr);
  auto* c = new TWForm(nullptr);
  const std::int32_t n = a->HandleNyr();
  EXPECT_EQ(b->HandleNyr(), n + 1);
  EXPECT_EQ(Chain(), (std::vector<std::int32_t>{n, n + 1, n + 2}));
  delete b;
  EXPECT_EQ(Chain(), (std::vector<std::int32_t>{n, n + 2}));
  auto* d = new TWForm(nullptr);
  EXPECT_EQ(d->HandleNyr(), n + 3);
  delete a;
  delete d;
  EXPECT_EQ(Chain(), (std::vector<std::int32_t>{n + 2}));
  delete c;
  EXPECT_EQ(TWForm::FirstWindow(), nullptr);
}

TEST_F(WFormLifeTest, NewWindowHasTheDefaultMenuAndTakesNameAsCaption) {
  TWForm f(nullptr);
  ASSERT_NE(f.PopupMenu(), nullptr);
  EXPECT_EQ(f.PopupMenu()->Name(), "pupMenu");
  ASSERT_EQ(f.PopupMenu()->Items()->Count(), 1);
  const TMenuItem* item = f.PopupMenu()->Items()->Items(0);
  EXPECT_EQ(item->Name(), "pupEmpty");
  EXPECT_EQ(item->Caption(), std::string("(пусто)"_w));
  EXPECT_FALSE(item->Enabled());
  EXPECT_EQ(f.Position(), poDesigned);
  EXPECT_EQ(f.FZClientWidth, -1);
  f.SSelfName("Orders");
  EXPECT_EQ(f.Name(), "Orders");

  // AutoSize takes the maximize icon away and gives it back.
  f.SetAutoSize(true);
  EXPECT_FALSE(f.BorderIcons() & biMaximize);
  f.SetAutoSize(false);
  EXPECT_TRUE(f.BorderIcons() & biMaximize);

  Screen->SetSizeForTest(1280, 1024);
  f.SetBounds(0, 0, 401, 300);
  f.PosOnScreen(pscCenterV);
  EXPECT_EQ(f.Left(), 0);
  f.PosOnScreen(pscCenter);
  EXPECT_EQ(f.Left(), 439);
  EXPECT_EQ(f.Top(), 362);
}

TEST_F(WFormLifeTest, FindersAndWalksGoByKindOverTheRightList) {
  Log log;
  auto* f = new TWForm(nullptr);
  EXPECT_EQ(f->NextRowTop(), 0);
  auto* panel = new Ctl(f, f, TWKind::Panel, log, "Pan");
  panel->SetBounds(12, 5, 50, 20);
  EXPECT_EQ(f->NextRowTop(), 0);  // one control: none before the newest
  auto* grid = new Ctl(f, f, TWKind::Grid, log, "GridA");
  grid->SetBounds(0, 30, 50, 40);
  auto* inner = new Ctl(f, panel, TWKind::Grid, log, "Inner");  // owned by the panel: not in FCtrl
  EXPECT_EQ(f->NextRowTop(), 25);
  auto* bar1 = new Ctl(f, f, TWKind::StatusBar, log, "Bar1");
  bar1->SetBounds(0, 0, 30, 19);
  bar1->panels = {"TEXT", "ONLY1"};
  auto* bar2 = new Ctl(f, f, TWKind::StatusBar, log, "Bar2");
  bar2->SetBounds(0, 0, 30, 21);
  bar2->panels = {"TEXT"};
  auto* cal = new Ctl(f, panel, TWKind::MonthCalendar, log, "Cal");

  EXPECT_EQ(f->FindGrid("grida"), grid);
  EXPECT_EQ(f->FindGrid("Pan"), nullptr);
  EXPECT_EQ(f->FindGrid("Inner"), nullptr);
  EXPECT_EQ(f->FindControl("pan"), panel);
  EXPECT_EQ(f->FindStatPanel("TEXT"), bar1->StatPanel("TEXT"));
  EXPECT_EQ(f->FindStatPanel("ONLY1"), bar1->StatPanel("ONLY1"));
  EXPECT_EQ(f->FindStatPanel("text"), nullptr);
  EXPECT_EQ(f->HeightStatBars(), 40);

  f->RegenCursorGrids(7, true);
  f->CloseSourcesNyr();
  f->RegenAll();
  EXPECT_EQ(log, (Log{"GridA.RegenCursor71", "GridA.CloseSource", "Pan.RegenSelf", "GridA.RegenSelf",
                      "Bar1.RegenSelf", "Bar2.RegenSelf"}));
  log.clear();
  bool closed = false;
  f->FAClosedResult = &closed;
  f->UpdateMemoValues();
  EXPECT_TRUE(log.empty());
  closed = true;
  f->UpdateMemoValues();
  EXPECT_EQ(log.size(), 6u);  // every control of FLCtr that publishes SaveValue

  // A click on the window hides the calendars; the window raises no mouse events.
  bool mouse = false;
  f->OnMouseDown = [&mouse](TControl*, TMouseButton, TShiftState, int, int) { mouse = true; };
  f->OnMouseUp = f->OnMouseDown;
  f->ShowRaw();
  ASSERT_TRUE(SimulateClick(f, 70, 80, 70, 80));
  EXPECT_FALSE(cal->Visible());
  EXPECT_FALSE(mouse);
  EXPECT_TRUE(inner->Visible());

  f->Geometr();
  EXPECT_EQ(grid->Left(), 12);
  EXPECT_EQ(bar2->Left(), 12);
  EXPECT_EQ(f->ClientWidth(), 62);
  EXPECT_EQ(f->ClientHeight(), 70);

  TWForm::ElBitmap* e1 = f->AddBitmap(grid);
  TWForm::ElBitmap* e2 = f->AddBitmap(panel);
  e2->fws = true;
  f->DelBitmap(e1);
  EXPECT_TRUE(e2->fws);
  delete f;  // controls leave the lists as they go
}

TEST_F(WFormLifeTest, ShowPreparesTheWindowInOrderEveryTime) {
  Log log;
  Screen->SetSizeForTest(1280, 1024);
  auto* f = new LogForm(nullptr, log, "F");
  f->FWidthScreen = 1920;
  f->FHeightScreen = 1080;
  f->SetClientWidth(600);
  auto* grid = new Ctl(f, f, TWKind::Grid, log, "G");
  new Ctl(f, f, TWKind::CheckListBox, log, "C");
  new Ctl(f, grid, TWKind::Other, log, "E");  // owned by the grid: anchors and scaling, no 1025
  f->Fkw = 3.0;
  f->Show();
  EXPECT_TRUE(f->Visible());
  EXPECT_NE(f->FShowStart, 0);
  EXPECT_EQ(log, (Log{"G.ForAnchors", "C.ForAnchors", "E.ForAnchors", "G.Masht", "C.Masht", "E.Masht",
                      "F.AfterMasht", "F.Load", "G.RegenSelf", "C.RegenSelf"}));
  EXPECT_DOUBLE_EQ(f->Fkw, 1280.0 / 1920);
  log.clear();
  Application->ProcessMessages();
  EXPECT_EQ(log, (Log{"G.1025", "C.1025", "F:1543/1034"}));
  EXPECT_TRUE(f->TaskbarButton());

  // A second show takes the same steps but scales no more, and keeps the
  // factors the window was scaled by, as it keeps its scaled size.
  log.clear();
  f->Hide();
  f->Show();
  EXPECT_DOUBLE_EQ(f->Fkw, 1280.0 / 1920);
  EXPECT_EQ(log, (Log{"G.ForAnchors", "C.ForAnchors", "E.ForAnchors", "F.Load", "G.RegenSelf", "C.RegenSelf"}));
  delete f;
}

TEST_F(WFormLifeTest, ClosingFreesANonModalWindowAndHidesAModalOne) {
  Log log;
  auto* f = new LogForm(nullptr, log, "F");
  const TGuarded<TForm> alive(f);
  new Ctl(f, f, TWKind::Grid, log, "G");
  f->Show();
  f->SetWindowState(wsMaximized);
  Application->ProcessMessages();
  log.clear();
  f->Close();
  EXPECT_EQ(f->WindowState(), wsNormal);
  EXPECT_EQ(log, (Log{"G.CloseEditor", "F.Save"}));
  ASSERT_TRUE(alive);  // freed from the loop, after the handler
  Application->ProcessMessages();
  EXPECT_FALSE(alive);

  // Modal: the close ends the loop and hides the window, settings saved.
  log.clear();
  auto* m = new LogForm(nullptr, log, "M");
  PostMessage(m->Handle(), WM_WSELF, kSelfClose, 0);
  EXPECT_EQ(m->ShowModal(), mrCancel);
  EXPECT_TRUE(m->FShowModal);
  EXPECT_FALSE(m->Visible());
  EXPECT_NE(std::find(log.begin(), log.end(), "M.Save"), log.end());
  Application->ProcessMessages();
  delete m;

  // Closing without the close query.
  auto* q = new LogForm(nullptr, log, "Q");
  const TGuarded<TForm> qAlive(q);
  q->OnCloseQuery = [](TForm*, bool& can) { can = false; };
  q->Close();
  Application->ProcessMessages();
  EXPECT_TRUE(qAlive);
  q->CloseA();
  Application->ProcessMessages();
  EXPECT_FALSE(qAlive);
}

// The taskbar entries of a modal window and its owner, the owner's seen from
// inside the modal loop (when the window's own close arrives).
TEST_F(WFormLifeTest, TheOwnerOfAModalWindowGivesUpItsTaskbarEntryWhileItIsShown) {
  struct Modal : TWForm {
    using TWForm::TWForm;
    void WndProc(TMessage& m) override {
      if (m.Msg == WM_WSELF && m.WParam == kSelfClose) ownerDuring = static_cast<TForm*>(Owner())->TaskbarButton();
      TWForm::WndProc(m);
    }
    bool ownerDuring = false;
  };
  struct Case {
    const char* what;
    bool ownerMdi, modalDfm;
    bool modalEntry, ownerDuring, ownerAfter;
  } cases[] = {
      {"plain owner", false, false, true, false, true},
      {"the modal window's DFM keeps it out, the owner still gives way", false, true, false, false, true},
      {"an MDI frame keeps its entry and gives its windows none", true, false, false, true, true},
  };
  for (const Case& c : cases) {
    auto* owner = new TWForm(nullptr);
    EXPECT_FALSE(owner->TaskbarButton()) << c.what;  // none before its first show
    if (c.ownerMdi) owner->SetFormStyle(fsMDIForm);
    owner->Show();
    if (c.ownerMdi) owner->AppStyle(true);  // TaskbarStyle leaves an MDI frame alone
    EXPECT_TRUE(owner->TaskbarButton()) << c.what;
    auto* m = new Modal(owner);
    if (c.modalDfm) m->FDFM = "x";
    PostMessage(m->Handle(), WM_WSELF, kSelfClose, 0);
    m->ShowModal();
    EXPECT_EQ(m->TaskbarButton(), c.modalEntry) << c.what;
    EXPECT_EQ(m->ownerDuring, c.ownerDuring) << c.what;
    EXPECT_EQ(owner->TaskbarButton(), c.ownerAfter) << c.what;
    delete owner;
  }
}

// Every kind of window opens with the keys in the first control of its tab
// order, given by its own focus message after the show: a key typed at once
// lands there. Before, the bare window kept them and the key went nowhere.
TEST_F(WFormLifeTest, EveryKindOfWindowOpensWithItsFirstControlTakingTheKeys) {
  // Types a key at once when the window's own focus message has come, and
  // closes the window when it is modal.
  struct Typing : TWForm {
    using TWForm::TWForm;
    void WndProc(TMessage& m) override {
      TWForm::WndProc(m);
      if (m.Msg != WM_WSELF || m.WParam != kSelfFocus) return;
      Application->ProcessMessages();
      typed = SimulateKey(0, 'K');
      if (FShowModal) PostMessage(Handle(), WM_WSELF, kSelfClose, 0);
    }
    bool typed = false;
  };
  TWForm frame(nullptr);
  frame.SetFormStyle(fsMDIForm);
  Application->SetMainForm(&frame);
  frame.Show();
  Application->ProcessMessages();
  const struct Case {
    const char* what;
    TFormStyle style;
    TBorderStyle border;
    bool modal;
  } cases[] = {{"plain", fsNormal, bsSizeable, false},
               {"MDI child", fsMDIChild, bsSizeable, false},
               {"fixed-size modal", fsNormal, bsDialog, true},
               {"sizeable modal", fsNormal, bsSizeable, true}};
  for (const Case& c : cases) {
    auto* w = new Typing(&frame);
    w->SetFormStyle(c.style);
    w->SetBorderStyle(c.border);
    auto* plain = new TWinControl(w);  // no tab stop: passed by
    plain->SetParent(w);
    auto* edit = new TEdit(w);
    edit->SetParent(w);
    if (c.modal) {
      w->ShowModal();
    } else {
      w->Show();
      Application->ProcessMessages();
    }
    EXPECT_TRUE(w->typed) << c.what;
    EXPECT_EQ(edit->Text(), "k") << c.what;
    delete w;
  }
  Application->SetMainForm(nullptr);
}

TEST_F(WFormLifeTest, AWindowBeingLaidOutRefusesToClose) {
  auto boxes = std::make_shared<RecordingBoxes>();
  SetMesBoxProvider(boxes);
  Log log;
  std::unique_ptr<LogForm> f(new LogForm(nullptr, log, "F"));
  f->FyEdit = true;
  f->Close();
  Application->ProcessMessages();
  EXPECT_TRUE(log.empty());  // nothing saved
  const auto b = boxes->Boxes();
  ASSERT_EQ(b.size(), 1u);
  EXPECT_EQ(b[0].text, std::string("Нельзя закрыть форму, не завершив ее редактирования"_w) + std::string(10, ' ') + "\r\n");
  EXPECT_EQ(b[0].caption, "");
  EXPECT_EQ(b[0].style, MB_OK | MB_ICONWARNING);
  EXPECT_EQ(b[0].owner, f->Handle());
}

TEST_F(WFormLifeTest, AForbiddenWindowIsClosedInsteadOfShown) {
  Log log;
  auto* f = new LogForm(nullptr, log, "F");
  const TGuarded<TForm> alive(f);
  f->FVerboten = true;
  f->Show();
  EXPECT_FALSE(f->Visible());
  EXPECT_EQ(log, (Log{"F.Save"}));  // closed, never prepared
  Application->ProcessMessages();
  EXPECT_FALSE(alive);

  // The caller frees it after ShowModal: the pending release finds nothing.
  auto* m = new LogForm(nullptr, log, "M");
  m->FVerboten = true;
  EXPECT_EQ(m->ShowModal(), -1);
  delete m;
  Application->ProcessMessages();
}

TEST_F(WFormLifeTest, AnMdiFrameClosesItsChildrenFirstMostRecentFirst) {
  Log log;
  auto* frame = new LogForm(nullptr, log, "frame");
  frame->SetFormStyle(fsMDIForm);
  Application->SetMainForm(frame);
  frame->Show();
  LogForm* kids[3];
  for (int i = 0; i < 3; ++i) {
    kids[i] = new LogForm(nullptr, log, std::string(1, static_cast<char>('a' + i)));
    ASSERT_TRUE(kids[i]->SetFormStyle(fsMDIChild));
    kids[i]->Show();
  }
  kids[0]->Show();
  Application->ProcessMessages();
  log.clear();
  frame->Close();
  EXPECT_EQ(log, (Log{"a.Save", "c.Save", "b.Save", "frame.Save"}));
  Application->ProcessMessages();
  EXPECT_EQ(frame->MDIChildCount(), 0);
  EXPECT_TRUE(Application->Terminated());
  delete frame;
}

TEST_F(WFormLifeTest, MinimizingIntoTheOwnersPanelAndClosingTheLinkedWindowsFirst) {
  SetFormLinkMaker(MakeTestLink);
  Log log;
  auto* owner = new LogForm(nullptr, log, "O");
  const TGuarded<TForm> ownerAlive(owner);
  auto* panel = new Ctl(owner, owner, TWKind::Panel, log, "Links");
  new Ctl(owner, owner, TWKind::Grid, log, "Other");
  owner->Show();
  auto minimize = [](TWForm* w) { w->Perform(WM_SYSCOMMAND, SC_MINIMIZE, 0); };

  // No such panel: an ordinary minimize.
  auto* plain = new LogForm(owner, log, "P");
  plain->FShowMinimizedPanel = "Other";  // not a panel
  plain->Show();
  minimize(plain);
  EXPECT_EQ(plain->WindowState(), wsMinimized);
  EXPECT_TRUE(owner->ActRefs().empty());

  LogForm* linked[3];
  TGuarded<TForm> alive[3];
  for (int i = 0; i < 3; ++i) {
    linked[i] = new LogForm(owner, log, "L" + std::to_string(i));
    alive[i] = linked[i];
    linked[i]->FShowMinimizedPanel = "links";
    linked[i]->Show();
    minimize(linked[i]);
    EXPECT_FALSE(linked[i]->Visible());
    EXPECT_EQ(linked[i]->WindowState(), wsNormal);
    ASSERT_NE(linked[i]->ActRef(), nullptr);
  }
  EXPECT_EQ(owner->ActRefs().size(), 3u);
  EXPECT_EQ(panel->ComponentCount(), 3);
  linked[0]->SetCaptionShowMinimized("Заказ"_w);
  EXPECT_EQ(static_cast<TestLink*>(linked[0]->ActRef())->caption, std::string("Заказ"_w));
  // Shown again and minimized again: only hidden, the link stays one.
  linked[0]->Show();
  minimize(linked[0]);
  EXPECT_FALSE(linked[0]->Visible());
  EXPECT_EQ(owner->ActRefs().size(), 3u);

  // One refuses to close; the owner's close still ends, after the others went.
  linked[2]->OnCloseQuery = [](TForm*, bool& can) { can = false; };
  log.clear();
  owner->Close();
  EXPECT_FALSE(alive[0]);
  EXPECT_FALSE(alive[1]);
  EXPECT_TRUE(alive[2]);
  EXPECT_EQ(owner->ActRefs().size(), 1u);
  EXPECT_EQ(log.back(), "O.Save");
  Application->ProcessMessages();
  EXPECT_FALSE(ownerAlive);  // the refusing window went with its owner, link and all
  EXPECT_FALSE(alive[2]);
}

TEST_F(WFormLifeTest, WindowProcedureMessages) {
  Log log;
  auto* top = new LogForm(nullptr, log, "A");
  auto* mid = new LogForm(top, log, "B");
  auto* dlg = new LogForm(mid, log, "C");
  const TGuarded<TForm> dlgAlive(dlg);
  for (TWForm* f : {static_cast<TWForm*>(top), static_cast<TWForm*>(mid), static_cast<TWForm*>(dlg)}) f->ShowRaw();
  dlg->FShowModal = true;
  log.clear();

  // A modal window's minimize hides the owner chain bottom up; restore shows it top down.
  dlg->Perform(WM_SYSCOMMAND, SC_MINIMIZE, 0);
  Application->ProcessMessages();
  Application->ProcessMessages();
  EXPECT_EQ(log, (Log{"B:1057/0", "A:1057/0"}));
  EXPECT_FALSE(top->Visible());
  EXPECT_FALSE(mid->Visible());
  EXPECT_EQ(dlg->WindowState(), wsMinimized);
  log.clear();
  dlg->Perform(WM_SYSCOMMAND, SC_RESTORE, 0);
  EXPECT_EQ(log, (Log{"A:1058/0", "B:1058/0"}));
  EXPECT_TRUE(top->Visible());
  EXPECT_TRUE(mid->Visible());
  EXPECT_EQ(dlg->WindowState(), wsNormal);

  // A restore of a non-modal window is ignored.
  mid->SetWindowState(wsMinimized);
  mid->Perform(WM_SYSCOMMAND, SC_RESTORE | 3, 0);
  EXPECT_EQ(mid->WindowState(), wsMinimized);
  mid->SetWindowState(wsNormal);

  // Focus by a control's handle: a control freed meanwhile is not looked for.
  Log ctlLog;
  auto* edit = new Ctl(top, top, TWKind::Other, ctlLog, "E");
  const HWND gone = edit->Handle();
  delete edit;
  EXPECT_TRUE(PostMessage(top->Handle(), WM_WFOCUS, gone, 0));
  Application->ProcessMessages();

  // A display change rescales and applies the settings again.
  Screen->SetSizeForTest(1920, 1080);
  top->FWidthScreen = 1920;
  top->FHeightScreen = 1080;
  top->SetClientWidth(800);
  top->MashtForm(mshLoad);
  log.clear();
  Screen->SimulateDisplayChange(1280, 1024);
  Application->ProcessMessages();
  EXPECT_EQ(top->ClientWidth(), 533);
  EXPECT_NE(std::find(log.begin(), log.end(), "A.Load"), log.end());

  // 1543 with 27 closes.
  dlg->FShowModal = false;
  dlg->SelfMessageAdr(WM_WSELF, kSelfClose);
  Application->ProcessMessages();
  Application->ProcessMessages();
  EXPECT_FALSE(dlgAlive);
  delete top;
}

TEST_F(WFormLifeTest, ResizeTellsWindowedChildrenOnly) {
  Log log;
  auto* f = new TWForm(nullptr);
  auto* child = new Ctl(f, f, TWKind::Grid, log, "G");
  child->noteResize = true;
  auto* label = new TLabel(f);
  label->SetParent(f);
  f->ShowRaw();
  Application->ProcessMessages();
  log.clear();
  f->SetClientWidth(f->ClientWidth() + 40);
  Application->ProcessMessages();
  EXPECT_EQ(log, (Log{"G.1060"}));
  delete f;
}

TEST_F(WFormLifeTest, PaintPutsBackTheRescaledSizeOnceAndDrawsTheLayoutGridWhileEditing) {
  Log log;
  auto* f = new TWForm(nullptr);
  f->SetColor(clWhite);
  f->SetBounds(0, 0, 200, 120);
  new Ctl(f, f, TWKind::DateButton, log, "D");
  f->ShowRaw();
  f->FXClientWidth = 150;
  f->FXClientHeight = 90;
  f->FyMasht = true;
  f->FyEdit = true;
  const std::string png = testpng::PngName("wform_paint");
  ASSERT_TRUE(GrabToPng(f->Handle(), png));
  Application->ProcessMessages();
  EXPECT_EQ(f->ClientWidth(), 150);
  EXPECT_EQ(f->ClientHeight(), 90);
  EXPECT_EQ(f->FXClientWidth, 0);
  EXPECT_FALSE(f->FyMasht);
  EXPECT_EQ(log, (Log{"D.1056"}));
  const std::vector<TColor> px = testpng::PngPixels(png, {{10, 10}, {20, 30}, {15, 15}, {11, 10}});
  std::remove(png.c_str());
  EXPECT_EQ(px, (std::vector<TColor>{clBlack, clBlack, clWhite, clWhite}));

  // Later paints leave the size alone and draw no dots outside editing.
  f->FyEdit = false;
  f->SetClientWidth(170);
  ASSERT_TRUE(GrabToPng(f->Handle(), png));
  Application->ProcessMessages();
  EXPECT_EQ(f->ClientWidth(), 170);
  EXPECT_EQ(testpng::PngPixels(png, {{10, 10}}), (std::vector<TColor>{clWhite}));
  std::remove(png.c_str());
  EXPECT_EQ(log.size(), 1u);
  delete f;
}

// Centring by Position at every show, after the settings are applied, and at
// once when a visible window is given a new Position; others stay put.
TEST_F(WFormLifeTest, ShowPlacesTheWindowByItsPosition) {
  Screen->SetSizeForTest(1280, 1024);
  struct Row {
    TPosition pos;
    int left, top;
  };
  for (const Row& r : {Row{poDesigned, 7, 9}, Row{poScreenCenter, 439, 362}, Row{poDesktopCenter, 439, 362},
                       Row{poOwnerFormCenter, 7, 9}}) {
    SCOPED_TRACE(static_cast<int>(r.pos));
    Log log;
    auto* f = new LogForm(nullptr, log, "F");
    f->SetBounds(7, 9, 401, 300);
    f->SetPosition(r.pos);
    EXPECT_EQ(f->Left(), 7);  // not shown yet: stored only
    f->Show();
    EXPECT_EQ(f->Left(), r.left);
    EXPECT_EQ(f->Top(), r.top);
    delete f;
  }
  // A window shown where it was designed and centred afterwards.
  TWForm f(nullptr);
  f.SetBounds(7, 9, 401, 300);
  f.Show();
  f.SetPosition(poScreenCenter);
  EXPECT_EQ(f.Left(), 439);
  f.SetLeft(20);
  f.SetPosition(poScreenCenter);  // the same value: nothing moves
  EXPECT_EQ(f.Left(), 20);
}

// A centred MDI child: in the middle of what the frame's bottom bar leaves,
// wherever it was designed; one larger than that area at the area's corner.
// A window passing its room is named with the sides and pixels it passes by.
// Only top-level windows hear of a display change: the MDI frame scales
// itself and its list windows, each from its own design.
TEST_F(WFormLifeTest, ADisplayChangeScalesAnMdiFrameAndItsListWindows) {
  Screen->SetSizeForTest(1920, 1080);
  TWForm frame(nullptr);
  frame.SetFormStyle(fsMDIForm);
  Application->SetMainForm(&frame);
  TWForm list(nullptr);
  ASSERT_TRUE(list.SetFormStyle(fsMDIChild));
  const struct {
    TWForm* form;
    int width, height, scaledWidth, scaledHeight;
  } windows[] = {{&frame, 1000, 800, 711, 568}, {&list, 600, 400, 426, 284}};
  for (const auto& w : windows) {
    w.form->FWidthScreen = 1920;
    w.form->FHeightScreen = 1080;
    w.form->SetClientWidth(w.width);
    w.form->SetClientHeight(w.height);
    w.form->Show();
  }
  Application->ProcessMessages();
  Screen->SimulateDisplayChange(1366, 768);
  Application->ProcessMessages();
  for (const auto& w : windows) {
    EXPECT_EQ(w.form->ClientWidth(), w.scaledWidth) << w.width;
    EXPECT_EQ(w.form->ClientHeight(), w.scaledHeight) << w.width;
  }
  Application->SetMainForm(nullptr);
}

TEST_F(WFormLifeTest, ACentredMdiChildIsPlacedInItsFramesAreaAndAWindowPastItsRoomIsNamed) {
  Screen->SetSizeForTest(1280, 1024);
  TWForm frame(nullptr);
  frame.SetFormStyle(fsMDIForm);
  frame.SetClientWidth(600);
  frame.SetClientHeight(400);
  auto* bar = new TPanel(&frame);
  bar->SetParent(&frame);
  bar->SetHeight(40);
  bar->SetAlign(alBottom);
  Application->SetMainForm(&frame);
  frame.Show();
  ASSERT_EQ(frame.MDIArea().Bottom - frame.MDIArea().Top, 360);
  struct Row {
    int width, height;  // of the client
    TPosition pos;
  };
  for (const Row& r : {Row{200, 100, poDesktopCenter}, Row{200, 100, poScreenCenter}, Row{700, 500, poDesktopCenter},
                       Row{200, 100, poDesigned}}) {
    SCOPED_TRACE(r.width + r.pos);
    TWForm child(nullptr);
    child.SetName("CHILD");
    ASSERT_TRUE(child.SetFormStyle(fsMDIChild));
    child.SetBounds(300, 300, 10, 10);
    child.SetClientWidth(r.width);
    child.SetClientHeight(r.height);
    child.SetPosition(r.pos);
    child.Show();
    Application->ProcessMessages();
    const int left = std::max(0, (600 - child.Width()) / 2), top = std::max(0, (360 - child.Height()) / 2);
    if (r.pos == poDesigned) {
      EXPECT_EQ(child.Left(), 300);
      EXPECT_EQ(PlaceFaults(child), (std::vector<std::string>{
                                         "CHILD: " + std::to_string(child.Height() - 60) +
                                         " past the bottom of the frame's area"}));
      continue;
    }
    EXPECT_EQ(child.Left(), left);
    EXPECT_EQ(child.Top(), top);
    EXPECT_EQ(PlaceFaults(child).empty(), r.width < 600);
  }
  // Off the screen: the two sides it passes.
  TWForm top(nullptr);
  top.SetName("TOP");
  top.SetBounds(-5, 1000, 100, 100);
  top.Show();
  EXPECT_EQ(PlaceFaults(top),
            (std::vector<std::string>{"TOP: 5 past the left of the screen", "TOP: " + std::to_string(top.Height() - 24) +
                                                                                " past the bottom of the screen"}));
  Application->SetMainForm(nullptr);
}

TEST_F(WFormLifeTest, InDoCreateLinksOnlyAWindowOutsideTheChain) {
  auto* a = new TWForm(nullptr);
  auto* b = new TWForm(nullptr);
  auto* c = new TWForm(nullptr);
  const std::vector<std::int32_t> chain = Chain();
  for (TWForm* f : {a, b, c}) f->InDoCreate();
  EXPECT_EQ(Chain(), chain);
  delete a;
  delete b;
  delete c;
  EXPECT_EQ(TWForm::FirstWindow(), nullptr);
}

TEST_F(WFormLifeTest, TheFirstMainWindowMakesTheApplicationWindowInactive) {
  auto* a = new TWForm(nullptr);
  auto* b = new TWForm(nullptr);
  b->SetAsMainForm(true);
  EXPECT_EQ(ToolkitMainForm, b);
  EXPECT_TRUE(AppNoActivate());
  a->SetAsMainForm(true);
  EXPECT_EQ(ToolkitMainForm, b);
  delete b;
  EXPECT_EQ(ToolkitMainForm, nullptr);
  delete a;
}

// The saved enabled states go with the window, also when a control went first.
TEST_F(WFormLifeTest, TheSavedEnabledStatesGoWithTheWindow) {
  auto* f = new TWForm(nullptr);
  auto* c = new TWinControl(f);
  c->SetParent(f);
  auto* d = new TWinControl(f);
  d->SetParent(f);
  f->FEnbCntr = {{c, true}, {d, false}};
  delete c;
  EXPECT_EQ(f->FEnbCntr[0].ctl.get(), nullptr);
  EXPECT_EQ(f->FEnbCntr[1].ctl.get(), d);
  delete f;
}

}  // namespace
