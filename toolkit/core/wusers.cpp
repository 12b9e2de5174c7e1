// Window user settings: the stores, the class tables of settings modules, and
// the window's load, apply and save of its settings text.
#include "toolkit/core/wusers.h"

#include <algorithm>
#include <cstdint>
#include <exception>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "foundation/cp1251.h"
#include "foundation/errtext.h"
#include "foundation/lebytes.h"
#include "foundation/logfile.h"
#include "foundation/replacefile.h"
#include "foundation/strings.h"
#include "foundation/syserr.h"
#include "script/compiler/fos.h"
#include "script/compiler/propwrite.h"
#include "script/core/module.h"
#include "script/core/nodes.h"
#include "script/core/scan.h"
#include "script/core/wyxlog.h"
#include "script/parser/lookup.h"
#include "script/parser/parse.h"
#include "toolkit/core/proptable.h"
#include "toolkit/core/waction.h"
#include "toolkit/core/wapp.h"
#include "toolkit/core/wbevel.h"
#include "toolkit/core/wbitmap.h"
#include "toolkit/core/wbutton.h"
#include "toolkit/core/wfont.h"
#include "toolkit/core/wform.h"
#include "toolkit/core/wlabel.h"
#include "toolkit/core/wpage.h"
#include "toolkit/core/wpanel.h"
#include "toolkit/core/wpicbtn.h"
#include "toolkit/core/wprogress.h"
#include "toolkit/core/wscrollbar.h"
#include "toolkit/core/wsplitter.h"
#include "toolkit/core/wstatic.h"
#include "toolkit/core/wstatusbar.h"
#include "toolkit/core/wtimer.h"
#include "toolkit/core/wtoolbar.h"
#include "toolkit/core/wtree.h"

TCUserForms* UserSettingsStore = nullptr;

namespace {

BZDATIM (*gNow)() = nullptr;

// A registered control class by name.
struct ClassSlot {
  std::string_view name;
  TRegClassFn reg;
};
// The order is the registration order: an enumeration type takes the values
// of the first class that registers a property of that type.
ClassSlot gClasses[] = {
    {"TWForm", &TWForm::RegClassQYFRE},
    {"TWScrollBar", &TWScrollBar::RegClassQYFRE},
    {"TWFont", &TWFont::RegClassQYFRE},
    {"TBFont", &TBFont::RegClassQYFRE},
    {"TWTabSheet", &TWTabSheet::RegClassQYFRE},
    {"TWPageControl", &TWPageControl::RegClassQYFRE},
    {"TWBevel", &TWBevel::RegClassQYFRE},
    {"TWLabel", &TWLabel::RegClassQYFRE},
    {"TWToolBar", &TWToolBar::RegClassQYFRE},
    {"TWToolButton", &TWToolButton::RegClassQYFRE},
    {"TWButton", &TWButton::RegClassQYFRE},
    {"TWTimer", &TWTimer::RegClassQYFRE},
    {"TWProgressBar", &TWProgressBar::RegClassQYFRE},
    {"TWStatusBar", &TWStatusBar::RegClassQYFRE},
    {"TWStatusPanel", &TWStatusPanel::RegClassQYFRE},
    {"TCButton", nullptr},
    {"TWDateEdit", nullptr},
    {"TWDateIntervalEdit", nullptr},
    {"TGButton", nullptr},
    {"TWGuider", nullptr},
    {"TWRadioGroup", nullptr},
    {"TWComboBox", nullptr},
    {"TWCheckBox", nullptr},
    {"TWCheckListBox", nullptr},
    {"TColumn", nullptr},
    {"TWPanel", &TWPanel::RegClassQYFRE},
    {"TWTreeView", &TWTreeView::RegClassQYFRE},
    {"TWSplitter", &TWSplitter::RegClassQYFRE},
    {"TWEdit", nullptr},
    {"TWText", &TWText::RegClassQYFRE},
    {"TWTextClock", &TWTextClock::RegClassQYFRE},
    {"TWMemo", nullptr},
    {"TWAction", &TWAction::RegClassQYFRE},
    {"TWGrid", nullptr},
    {"TWBitmap", &TWBitmap::RegClassQYFRE},
    {"TWImage", &TWImage::RegClassQYFRE},
};

// A registered maker of user controls by name.
struct MakerSlot {
  std::string_view name;
  TUserControlMaker make;
};
MakerSlot gMakers[] = {
    {"TWEDIT", nullptr},
    {"TWDATEEDIT", nullptr},
    {"TWDATEINTERVALEDIT", nullptr},
    {"TWMEMO", nullptr},
    {"TWACTION", &MakeUserControl<TWAction>},
    {"TWTEXT", &MakeUserControl<TWText>},
    {"TWBUTTON", &MakeUserControl<TWButton>},
    {"TWPANEL", &MakeUserControl<TWPanel>},
    {"TWRADIOGROUP", nullptr},
    {"TWCOMBOBOX", nullptr},
    {"TWCHECKBOX", nullptr},
    {"TWCHECKLISTBOX", nullptr},
    {"TWPAGECONTROL", &MakeUserControl<TWPageControl>},
    {"TWPROGRESSBAR", &MakeUserControl<TWProgressBar>},
    {"TWSPLITTER", &MakeUserControl<TWSplitter>},
    {"TWTEXTCLOCK", &MakeUserControl<TWTextClock>},
    {"TWTREEVIEW", &MakeUserControl<TWTreeView>},
    {"TWIMAGE", &MakeUserControl<TWImage>},
};

template <class Slot, std::size_t N>
Slot* SlotOf(Slot (&slots)[N], std::string_view className) {
  const std::string up = UpStr(className);
  for (Slot& s : slots)
    if (UpStr(s.name) == up) return &s;
  return nullptr;
}

std::string NameOf(IWProtocol* c) {
  const auto* comp = dynamic_cast<TComponent*>(c);
  return comp ? UpStr(comp->Name()) : std::string();
}

// ---- writing

// The child order of the class library, depth first through windowed controls.
void TransCtrlTree(TWinControl& parent) {
  for (int i = 0; i < parent.ControlCount(); ++i) {
    TControl* c = parent.Controls(i);
    if (auto* p = dynamic_cast<IWProtocol*>(c); p && p->Publishes(TWOp::TransSetts)) p->TransSetts();
    if (auto* w = dynamic_cast<TWinControl*>(c)) TransCtrlTree(*w);
  }
}

void TransAllSetts(TWForm& f) {
  f.FsUr = 0;
  f.OutSetts("\x92#TRANSACTION<" + f.FSettsName + "> ! *" + std::string(DaTiStrS((gNow ? gNow : NowDaTi)()).view()) +
             ";");
  f.FsUr = 1;
  if (f.Publishes(TWOp::TransSetts)) f.TransSetts();
  TransCtrlTree(f);
  for (TWForm::ElBitmap& b : f.Bitmaps())
    if (b.bmp->Publishes(TWOp::TransSetts)) b.bmp->TransSetts();
  f.OutSetts("\\;");
  f.FsUr = 0;
}

// ---- applying

// The window's controls by name folded to upper case, in list order, while a
// text applies: each block finds its control by one look-up, so applying grows
// linearly with the text. A control that joins the list (one a block made, or
// one a control made) is taken in at the next look-up, when it has its name;
// one that leaves is dropped at once; one renamed (a tree's values may rename
// it) is filed again under its new name. It also keeps the controls whose
// settings applied.
class ControlIndex final : public TLCtrWatch {
 public:
  explicit ControlIndex(TWForm& f) : f_(f) { f_.FLCtrWatch = this; }
  ~ControlIndex() { f_.FLCtrWatch = nullptr; }
  ControlIndex(const ControlIndex&) = delete;
  ControlIndex& operator=(const ControlIndex&) = delete;

  // The first control of the name; with forw, the first that takes settings.
  IWProtocol* Find(const std::string& up, bool forw);
  // Files the control again when its name changed.
  void Refile(IWProtocol* c);
  void Leaves(IWProtocol* c) override;

  std::unordered_set<IWProtocol*> applied;

 private:
  // Where a control is filed: its folded name and its place in the list.
  struct Entry {
    std::string key;
    std::uint64_t seq;  // the order in the list
  };
  void TakeNew();
  void File(IWProtocol* c, const Entry& e);

  TWForm& f_;
  std::unordered_map<std::string, std::vector<IWProtocol*>> byName_;
  std::unordered_map<IWProtocol*, Entry> entries_;
  std::size_t taken_ = 0;  // the list's first taken_ controls are filed
  std::uint64_t seq_ = 0;
};

void ControlIndex::TakeNew() {
  const auto& list = f_.LCtr();
  for (; taken_ < list.size(); ++taken_) {
    const Entry& e = entries_[list[taken_]] = {NameOf(list[taken_]), seq_++};
    byName_[e.key].push_back(list[taken_]);
  }
}

// In list order among the controls of its name.
void ControlIndex::File(IWProtocol* c, const Entry& e) {
  std::vector<IWProtocol*>& v = byName_[e.key];
  v.insert(std::upper_bound(v.begin(), v.end(), e.seq,
                            [this](std::uint64_t seq, IWProtocol* x) { return seq < entries_.at(x).seq; }),
           c);
}

void ControlIndex::Refile(IWProtocol* c) {
  const auto e = entries_.find(c);
  if (e == entries_.end()) return;  // not taken in yet: it will be under its name
  std::string now = NameOf(c);
  if (now == e->second.key) return;
  std::erase(byName_[e->second.key], c);
  e->second.key = std::move(now);
  File(c, e->second);
}

void ControlIndex::Leaves(IWProtocol* c) {
  applied.erase(c);
  const auto e = entries_.find(c);
  if (e == entries_.end()) return;  // in the tail not yet taken in
  std::erase(byName_[e->second.key], c);
  entries_.erase(e);
  --taken_;
}

IWProtocol* ControlIndex::Find(const std::string& up, bool forw) {
  TakeNew();
  for (;;) {
    const auto it = byName_.find(up);
    if (it == byName_.end()) return nullptr;
    IWProtocol* stale = nullptr;
    for (IWProtocol* c : it->second) {
      if (NameOf(c) != up) {
        stale = c;
        break;
      }
      if (!forw || c->Publishes(TWOp::ForwSetts)) return c;
    }
    if (!stale) return nullptr;
    Refile(stale);
  }
}

// What one load of a text could not do, told in one box once the load is
// over: the blocks of a class no text may make, and the blocks that name a
// component of the window outside its lists (a timer), which takes no
// settings and whose name no made control can take; the first of each named.
struct Unmade {
  int blocks = 0;
  std::string name, cls;
  int held = 0;
  std::string heldName;
};

// How deep in the window the parent a text names stands: 1 for the window's
// own controls, counted up to kMadeNestMax + 1 at most.
int LevelOf(const TWForm& f, const TWinControl* parent) {
  int level = 0;
  for (const TWinControl* p = parent; p && p != &f && level <= kMadeNestMax; p = p->Parent()) ++level;
  return level;
}

// True when the values hold one the text gave (a value whose statement did
// not compile is not there, or not given).
bool GivesAny(const TQYAVCL* values) {
  for (const TQYPVCL* v = values ? values->fir : nullptr; v; v = v->nxt)
    if (v->yvx && v->puc) return true;
  return false;
}

// A control the text declares and the window lacks, made from its values
// in the parent IncludeIn names, or on the window when that parent is too
// deep for one more level (logged with the block's line). False when nothing
// was made.
bool ForwNewControl(TWForm& f, ControlIndex& index, const std::string& name, std::string_view className,
                    const TQYAVCL* values, std::int32_t line, Unmade& unmade) {
  TWinControl* parent = &f;
  for (const TQYPVCL* v = values ? values->fir : nullptr; v; v = v->nxt) {
    if (!v->yvx || !v->puc || v->puc->fbt != pcStr || proptable::ValueName(v) != "INCLUDEIN") continue;
    const std::string in = UpStr(v->vax ? std::string_view(v->vax, static_cast<std::size_t>(v->vaz)) : "");
    if (auto* w = dynamic_cast<TWinControl*>(index.Find(in, false))) parent = w;
    break;
  }
  const std::int32_t size = SizePropStream(values);
  if (size <= 0) return false;
  const MakerSlot* slot = SlotOf(gMakers, className);
  if (!slot || !slot->make) {
    if (unmade.blocks++ == 0) {
      unmade.name = name;
      unmade.cls = className;
    }
    return false;
  }
  if (LevelOf(f, parent) >= kMadeNestMax) {
    LogWyx("Настройки окна ["_w + f.FSettsName + "], строка "_w + std::to_string(line) + ": [" + name +
           "] глубже "_w + std::to_string(kMadeNestMax) + " уровней вложения, помещен на форму"_w);
    parent = &f;
  }
  std::vector<std::uint8_t> stream;
  stream.reserve(static_cast<std::size_t>(size));
  WritePropStream(values, stream);
  slot->make(name, f, *parent, stream.data(), size - 1);
  return true;
}

// The one box of a load whose blocks named classes no text may make or
// components outside the window's lists: the first block of each kind, and
// how many there were when more than one.
void TellUnmade(TWForm& f, const Unmade& unmade) {
  if (unmade.blocks == 0 && unmade.held == 0) return;
  const std::string tail(10, ' ');
  const auto count = [&tail](int blocks) {
    return blocks > 1 ? "Всего таких блоков: "_w + std::to_string(blocks) + tail + "\r\n" : std::string();
  };
  std::string text;
  if (unmade.blocks > 0)
    text = "[" + unmade.name + "] нет на форме,"_w + tail + "\r\n" + "а тип ["_w + unmade.cls +
           "] не обрабатывается"_w + tail + "\r\n" + count(unmade.blocks);
  if (unmade.held > 0)
    text += "[" + unmade.heldName + "] на форме не принимает настроек"_w + tail + "\r\n" + count(unmade.held);
  f.MassWarningX(text, "ForwNewControl");
}

// One with-block of a transaction: the control or named bitmap of its name
// takes its values, else it is made. True when a value of the block reached
// a part of the window.
bool ForwObject(TWForm& f, const TQYAVCL* own, QYWOS* w, std::int32_t line, ControlIndex& index, Unmade& unmade) {
  const std::string name = UpStr(PView(w->nam));
  // A block of one of the window's own objects (its font) came with the
  // window's values: no control of that name is meant.
  if (own && FindPVCL(own, name)) return false;
  QYWOS* root = w;
  while (root->prv) root = root->prv;
  const TQYAVCL* values = ValueSetOf(&root->vis);
  if (IWProtocol* c = index.Find(name, true)) {
    c->ForwSettsIn(values);
    index.applied.insert(c);
    index.Refile(c);
    return GivesAny(values);
  }
  // A named bitmap goes by its settings name (its component has none).
  for (TWForm::ElBitmap& b : f.Bitmaps())
    if (auto* bmp = dynamic_cast<TWBitmap*>(b.bmp);
        bmp && b.bmp->Publishes(TWOp::ForwSetts) && UpStr(bmp->SettsName()) == name) {
      b.bmp->ForwSettsIn(values);
      b.fws = true;
      return GivesAny(values);
    }
  if (f.FindComponent(name)) {
    if (unmade.held++ == 0) unmade.heldName = name;
    return false;
  }
  return ForwNewControl(f, index, name, PView(w->prn), values, line, unmade);
}

// False when nothing applied: what the compile built spent the load's
// budget, the text holds no transaction of the type (its values stand in
// the type's own body or under a header the language reads as another type,
// "transaction" in small letters), or no value of its transactions reached
// the window (each failed to compile: a misspelt name, a value of another
// type, a broken expression), so none of them is the user's.
bool ApplySettsForm(TWForm& f, QYFRE* m, QYTYP* type, Unmade& unmade) {
  RegUserClasses(m, true);
  CompileFosTYP(type);
  const auto* ext = static_cast<QYFOS*>(type->ctr);
  if (InSet(m->frc, frcBADS) || !ext || !ext->ftf) {
    RegUserClasses(m, false);
    return false;
  }
  ControlIndex index(f);
  for (TWForm::ElBitmap& b : f.Bitmaps()) b.fws = false;
  bool gave = false;
  for (QYFTR* t = ext->ftf; t; t = t->nxt) {
    auto* trn = As<QYTYP>(t->typ);
    const TQYAVCL* own = trn->ctr ? ValueSetOf(&static_cast<QYFOS*>(trn->ctr)->fvi) : nullptr;
    if (f.Publishes(TWOp::ForwSetts)) {
      f.ForwSettsIn(own);
      gave = gave || GivesAny(own);
    }
    for (QYOPR* s = trn->fir; s; s = s->nxtO) {
      if (s->typ != oprWTH || IsOprOff(s)) continue;
      auto* wn = As<QYWTH>(s);
      if (InSet(wn->kste, wthWOS) && wn->ext &&
          ForwObject(f, own, static_cast<QYWOS*>(wn->ext), s->inl, index, unmade))
        gave = true;
    }
  }
  RegUserClasses(m, false);
  for (IWProtocol* c : std::vector<IWProtocol*>(f.LCtr()))
    if (index.applied.contains(c) && c->Publishes(TWOp::ForwSettsEnd)) c->ForwSettsEnd();
  for (TWForm::ElBitmap& b : f.Bitmaps())
    if (b.fws && b.bmp->Publishes(TWOp::ForwSettsEnd)) b.bmp->ForwSettsEnd();
  return gave;
}

// Scans, parses and compiles the text in a module of its own, applies it when
// it declares the window's settings type, and frees the module in every case.
// False when the text did not load: nothing of it applied.
bool LoadText(TWForm& f, std::string text, Unmade& unmade) {
  struct Module {
    QYFRE* m;
    ~Module() { DoneQYFRE(m); }
  } mod{NewQYFRE(f.FSettsName, "")};
  int err;
  if (!TakeTextFRE(mod.m, std::move(text), err) || !ScanWyx(mod.m)) return false;
  QYUSM ctx{};
  ParsWyx(mod.m, &ctx);
  if (InSet(mod.m->frc, frcBADS)) return false;  // its expansions spent the load's budget
  bool top;
  const QYNME* e = wyxFindU(mod.m, UpStr(f.FSettsName), nullptr, top, true, false);
  if (!e || e->typ != PNMT_Type || !e->adx) return false;
  auto* type = static_cast<QYOPR*>(e->adx);
  return type->typ == oprTYP && InSet(As<QYTYP>(type)->kste, typFOS) && ApplySettsForm(f, mod.m, As<QYTYP>(type), unmade);
}

// A change of the window that is not saved: logged at every close, told to
// the user once for the window (the box last: its loop may free the window).
void TellUnsaved(TWForm& f, TCUserForms& store, const std::string& log, const std::string& box) {
  LogWyx("Настройки окна ["_w + f.FSettsName + "] " + log);
  if (store.FirstToldUnsaved(f.FSettsName))
    f.MassWarningX("Настройки окна ["_w + f.FSettsName + "] " + box + std::string(10, ' ') + "\r\n", "SaveSettsForm");
}

std::string ErrorOf(std::uint32_t err) {
  return "ошибка ["_w + std::to_string(err) + "] " + ErrorText(static_cast<std::int32_t>(err));
}

// A stored text that did not load goes aside before a save deletes or
// replaces it; false when it could not, and then nothing may replace it: the
// user is told, once for the window, since its changes are no longer kept.
bool KeepRefused(TWForm& f, TCUserForms& store) {
  std::string kept;
  if (!store.KeepRefusedSettingsForm(f.FSettsName, kept)) {
    TellUnsaved(f, store, "не загрузились и не отложены: новые не записаны"_w,
                "не загрузились, и отложить их не удалось: изменения окна не сохраняются"_w);
    return false;
  }
  f.FSettsLoad = TSettsLoad::kLoaded;
  if (!kept.empty())
    LogWyx("Настройки окна ["_w + f.FSettsName + "], которые не загрузились, сохранены в ["_w + kept + "]");
  return true;
}

// ---- a change of the screen

// A part of the window that keeps a snapshot: the window, a control, a named
// bitmap; every: a control a settings text made (its snapshot has every row).
struct SnapPart {
  IWProtocol* part;
  std::vector<std::uint8_t>* fixed;
  bool every;
};

// Each part of the window with a snapshot: the window, its controls in list
// order, its named bitmaps.
std::vector<SnapPart> SnapshotsOf(TWForm& f) {
  std::vector<SnapPart> out;
  const auto take = [&out](IWProtocol& p) {
    bool every = false;
    if (std::vector<std::uint8_t>* s = p.DesignSnapshot(every)) out.push_back({&p, s, every});
  };
  take(f);
  for (IWProtocol* c : f.LCtr()) take(*c);
  for (TWForm::ElBitmap& b : f.Bitmaps()) take(*b.bmp);
  return out;
}

// Where each entry of a stream of the part starts (at, then where the
// stream ends), and whether it holds an integer: the part's own settings
// walk reads every entry of it by its type.
struct Entries {
  std::vector<std::int32_t> at;
  std::vector<bool> number;
};
Entries EntriesOf(TWForm& f, const SnapPart& p, const std::vector<std::uint8_t>& s) {
  Entries e;
  std::vector<std::int32_t> numbers;
  TSettsOut none;
  f.BegCmp(s, p.every);
  f.MarkEntries(&e.at, &numbers);
  p.part->TransSettsLoop(f, none);
  e.at.push_back(f.Pos());
  f.MarkEntries(nullptr);
  f.EndCmp();
  std::sort(numbers.begin(), numbers.end());
  for (const std::int32_t at : e.at) e.number.push_back(std::binary_search(numbers.begin(), numbers.end(), at));
  return e;
}

// An entry of a number in a snapshot: its property's number and four bytes;
// a given one is led by kGivenMark and the number it stands for.
constexpr std::int32_t kNumberEntry = 5;
constexpr std::int32_t kGivenPrefix = 5;

// An entry of the buffer at: its property's number past a given one's lead.
std::uint8_t EntryNumber(const std::vector<std::uint8_t>& buf, std::int32_t at) {
  return buf[at] == kGivenMark ? buf[at + kGivenPrefix] : buf[at];
}

// A number entry of the snapshot: the value the window showed, and the
// number it stands for when it is a given one.
struct SnapNumber {
  std::int32_t shown;
  std::optional<std::int32_t> given;
};
SnapNumber NumberAt(const std::vector<std::uint8_t>& buf, std::int32_t at) {
  if (buf[at] != kGivenMark) return {GetI32(&buf[at + 1]), std::nullopt};
  return {GetI32(&buf[at + kGivenPrefix + 1]), GetI32(&buf[at + 1])};
}

// Appends a number entry of the property: a given one when given is set.
void PutNumber(std::vector<std::uint8_t>& out, std::uint8_t number, std::int32_t shown,
               std::optional<std::int32_t> given) {
  std::uint8_t b[kGivenPrefix + kNumberEntry];
  std::uint8_t* at = b;
  if (given) {
    *at = kGivenMark;
    PutI32(at + 1, *given);
    at += kGivenPrefix;
  }
  *at = number;
  PutI32(at + 1, shown);
  out.insert(out.end(), b, at + kNumberEntry);
}

// The buffer grown to whole blocks, as a snapshot is kept.
void EndSnapshot(std::vector<std::uint8_t>& out) { out.resize((out.size() / kFixBlock + 1) * kFixBlock, 0); }

// Where the entries of a part's snapshot (d) and of its values before (w)
// and after (n) a step start, and which hold integers; none when the three
// do not hold the same entries one by one (a list of the part grew since its
// snapshot).
struct Cuts {
  std::vector<std::int32_t> d, w, n;
  std::vector<bool> number;
};
std::optional<Cuts> CutsOf(TWForm& f, const SnapPart& p, const std::vector<std::uint8_t>& was,
                           const std::vector<std::uint8_t>& now) {
  Entries n = EntriesOf(f, p, now);
  Cuts c{EntriesOf(f, p, *p.fixed).at, EntriesOf(f, p, was).at, std::move(n.at), std::move(n.number)};
  if (c.d.size() != c.w.size() || c.w.size() != c.n.size()) return std::nullopt;
  for (std::size_t i = 0; i + 1 < c.d.size(); ++i)
    if (EntryNumber(*p.fixed, c.d[i]) != now[c.n[i]] || was[c.w[i]] != now[c.n[i]]) return std::nullopt;
  return c;
}

// The part's snapshot made anew entry by entry over the cuts of its three
// forms, entry(out, cuts, i) writing entry i; the snapshot as it was where the
// forms do not line up.
template <class Entry>
std::vector<std::uint8_t> RemadeByCuts(TWForm& f, const SnapPart& p, const std::vector<std::uint8_t>& was,
                                       const std::vector<std::uint8_t>& now, Entry entry) {
  const std::optional<Cuts> c = CutsOf(f, p, was, now);
  if (!c) return *p.fixed;
  std::vector<std::uint8_t> out;
  for (std::size_t i = 0; i + 1 < c->d.size(); ++i) entry(out, *c, i);
  EndSnapshot(out);
  return out;
}

// Whether entry i of a (cut at) and of b (cut bt) hold the same bytes.
bool SameEntry(const std::vector<std::uint8_t>& a, const std::vector<std::int32_t>& at,
               const std::vector<std::uint8_t>& b, const std::vector<std::int32_t>& bt, std::size_t i) {
  return std::equal(a.begin() + at[i], a.begin() + at[i + 1], b.begin() + bt[i], b.begin() + bt[i + 1]);
}

// Appends entry i of the buffer cut at.
void CopyEntry(std::vector<std::uint8_t>& out, const std::vector<std::uint8_t>& from,
               const std::vector<std::int32_t>& at, std::size_t i) {
  out.insert(out.end(), from.begin() + at[i], from.begin() + at[i + 1]);
}

// The part's snapshot after a scaling, from the one it had and its values
// before (was) and after (now) the scaling: an entry the scaling changed
// takes its value now where it held the snapshot's value before, so the
// snapshot is the design scaled anew. A number the scaling changed that the
// user or the settings gave (one that differed from the snapshot before the
// scaling: stored, changed since the show, given by the block of a control a
// text made) becomes a given entry: the value the window shows now, standing
// for the number given, which the settings keep while the window still shows
// it, since a value the scaling gave is not the user's. A given entry the
// user left alone keeps its number. Any other entry the user changed keeps
// the snapshot's value, which the user's value still differs from. Where the
// three do not hold the same entries (a list of the part grew since its
// snapshot), the snapshot stays as it was: the values the user stored still
// differ from it.
std::vector<std::uint8_t> Rescaled(TWForm& f, const SnapPart& p, const std::vector<std::uint8_t>& was,
                                   const std::vector<std::uint8_t>& now) {
  const std::vector<std::uint8_t>& fixed = *p.fixed;
  return RemadeByCuts(f, p, was, now, [&](std::vector<std::uint8_t>& out, const Cuts& c, std::size_t i) {
    const bool changed = !SameEntry(was, c.w, now, c.n, i);
    if (changed && c.number[i]) {
      const SnapNumber snap = NumberAt(fixed, c.d[i]);
      const std::int32_t before = GetI32(&was[c.w[i] + 1]);
      const std::optional<std::int32_t> given = before != snap.shown ? before : snap.given;
      PutNumber(out, now[c.n[i]], GetI32(&now[c.n[i] + 1]), given);
    } else if (changed && SameEntry(fixed, c.d, was, c.w, i)) {
      CopyEntry(out, now, c.n, i);
    } else {
      CopyEntry(out, fixed, c.d, i);
    }
  });
}

// The part's snapshot once the text of the new size applied after a change
// of the screen (a store with a text for each size): the numbers its given
// entries stood for belong to the old size, so each stands for the value the
// window shows, which the text of the new size then keeps.
std::vector<std::uint8_t> GivenAsShown(TWForm& f, const SnapPart& p) {
  const std::vector<std::uint8_t>& fixed = *p.fixed;
  const auto d = EntriesOf(f, p, fixed).at;
  std::vector<std::uint8_t> out;
  for (std::size_t i = 0; i + 1 < d.size(); ++i) {
    if (fixed[d[i]] == kGivenMark) {
      const SnapNumber snap = NumberAt(fixed, d[i]);
      PutNumber(out, EntryNumber(fixed, d[i]), snap.shown, snap.shown);
    } else {
      CopyEntry(out, fixed, d, i);
    }
  }
  EndSnapshot(out);
  return out;
}

// The part's snapshot once a text applied: a number the load changed is one
// the settings gave, a given entry standing for it, whose value the window
// shows now. The close compares with what the window showed, so a value the
// user gives later that equals the design's (scaled) is still the user's.
std::vector<std::uint8_t> Applied(TWForm& f, const SnapPart& p, const std::vector<std::uint8_t>& was,
                                  const std::vector<std::uint8_t>& now) {
  return RemadeByCuts(f, p, was, now, [&](std::vector<std::uint8_t>& out, const Cuts& c, std::size_t i) {
    if (c.number[i] && !SameEntry(was, c.w, now, c.n, i)) {
      const std::int32_t v = GetI32(&now[c.n[i] + 1]);
      PutNumber(out, now[c.n[i]], v, v);
    } else {
      CopyEntry(out, *p.fixed, c.d, i);
    }
  });
}

// The values of each part that keeps a snapshot, before a step changes them.
using PartValues = std::unordered_map<IWProtocol*, std::vector<std::uint8_t>>;
PartValues ValuesOf(TWForm& f) {
  PartValues was;
  for (const SnapPart& p : SnapshotsOf(f)) FixSettingsOn(f, *p.part, was[p.part], p.every);
  return was;
}

// Each part's snapshot made anew from its values before a step (was) and
// after it. The parts are looked up again: one gone meanwhile is passed by,
// one made meanwhile has a snapshot of its own making.
template <class Make>
void Resnap(TWForm& f, const PartValues& was, Make make) {
  for (const SnapPart& p : SnapshotsOf(f)) {
    const auto it = was.find(p.part);
    if (it == was.end() || !p.part->Publishes(TWOp::TransSettsLoop)) continue;
    std::vector<std::uint8_t> now;
    FixSettingsOn(f, *p.part, now, p.every);
    *p.fixed = make(f, p, it->second, now);
  }
}

}  // namespace

void TWForm::MashtDispSetts() {
  const PartValues was = FSettsFixed ? ValuesOf(*this) : PartValues();
  MashtForm(mshDisp);
  Resnap(*this, was, Rescaled);
}

void TWForm::RestoredElsewhere(const TNormalPlace& held) {
  if (!FSettsFixed) return;
  const SnapPart self{this, &FxProps, false};
  std::vector<std::uint8_t> now;
  FixSettingsOn(*this, *this, now);
  std::vector<std::uint8_t> was = now;
  const Entries e = EntriesOf(*this, self, now);
  for (std::size_t i = 0; i + 1 < e.at.size(); ++i)
    if (std::int32_t v; e.number[i] && NormalRow(now[e.at[i]], held, v)) PutI32(&was[e.at[i] + 1], v);
  if (was != now) FxProps = Rescaled(*this, self, was, now);
}

void RegUserClasses(QYFRE* m, bool flag) {
  for (const ClassSlot& c : gClasses)
    if (c.reg) c.reg(m, flag);
}

bool SetUserClassReg(std::string_view className, TRegClassFn reg) {
  ClassSlot* s = SlotOf(gClasses, className);
  if (s) s->reg = reg;
  return s != nullptr;
}

bool SetUserControlMaker(std::string_view className, TUserControlMaker make) {
  MakerSlot* s = SlotOf(gMakers, className);
  if (s) s->make = make;
  return s != nullptr;
}

TRegClassFn UserClassReg(std::string_view className) {
  const ClassSlot* s = SlotOf(gClasses, className);
  return s ? s->reg : nullptr;
}

TUserControlMaker UserControlMaker(std::string_view className) {
  const MakerSlot* s = SlotOf(gMakers, className);
  return s ? s->make : nullptr;
}

void SetUserFormsClock(BZDATIM (*now)()) { gNow = now; }

// ---- stores

void TCUserForms::OutProt(const std::string& text) { LogToFile("TCUserForms.txt", text, 0); }

bool TCUserForms::GetSettingsForm(const std::string&, std::string& text, std::uint32_t& err) {
  text.clear();
  err = 0;
  return true;
}

bool TCUserForms::OpenSaveNewSettingsForm(const std::string&) { return true; }

void TCUserForms::AppendSaveNewSettingsForm(const std::string&, const std::string&) {}

bool TCUserForms::CloseSaveNewSettingsForm(const std::string&) { return true; }

bool TCUserForms::KeepRefusedSettingsForm(const std::string&, std::string& kept) {
  kept.clear();
  return true;
}

void TCUserForms::DeleteSettingsForm(const std::string&) {}

std::string TFilesForms::WayFileOnName(const std::string& name) { return name + ".user.wyx"; }

bool TFilesForms::GetSettingsForm(const std::string& name, std::string& text, std::uint32_t& err) {
  OutProt("загрузить ["_w + name + "] ...");
  if (FReadFile(WayFileOnName(name), text, kSettingsTextMax, err)) return true;
  return err == kErrFileNotFound || err == kErrPathNotFound;
}

bool TFilesForms::OpenSaveNewSettingsForm(const std::string& name) {
  OutProt(" save [" + name + "]:");
  FSaveErr = 0;
  // A save never closed is dropped; a new file is the user's alone, as settings are.
  return FSave.Begin(WayFileOnName(name), FSaveErr, NewFile::kOwnerOnly);
}

void TFilesForms::AppendSaveNewSettingsForm(const std::string&, const std::string& text) {
  std::uint32_t err;
  if (FSave.Handle() != kBadHandle && FSaveErr == 0 && !FWriteAll(FSave.Handle(), text.data(), text.size(), err))
    FSaveErr = err;
}

bool TFilesForms::CloseSaveNewSettingsForm(const std::string& name) {
  if (FSave.Handle() == kBadHandle) return false;
  const bool ok = FSaveErr == 0 && FSave.Commit(FSaveErr);
  if (!ok) FSave.Drop();
  OutProt("saved [" + name + "]");
  return ok;
}

void TFilesForms::DeleteSettingsForm(const std::string& name) { FDelete(WayFileOnName(name)); }

namespace {

// Moves the file to a name nothing holds; where the file system refuses such
// a move (EINVAL, EXDEV), copies it there and leaves it in place. err is
// kErrFileExists when the name is taken.
bool MoveAside(const std::string& file, const std::string& to, std::uint32_t& err) {
  if (FRenameNew(file, to, err)) return true;
  if (err == kErrFileExists || err == kErrFileNotFound || err == kErrPathNotFound) return false;
  const FileStamp none;  // nothing at to: the copy replaces nothing
  if (FCopy(file, to, &none)) return true;
  err = SysLastError();
  if (err == kErrFileChanged) err = kErrFileExists;
  return false;
}

}  // namespace

bool TFilesForms::KeepRefusedSettingsForm(const std::string& name, std::string& kept) {
  const std::string file = WayFileOnName(name);
  std::uint32_t err = kErrFileExists;
  for (int n = 1; n <= kRefusedKeptMax && err == kErrFileExists; ++n) {
    kept = file + ".refused" + (n > 1 ? std::to_string(n) : "");
    if (MoveAside(file, kept, err)) return true;
  }
  kept.clear();
  return err == kErrFileNotFound;  // gone since the load: nothing to keep
}

// ---- the window's part

void TWForm::LoadSettsForm() {
  if (!UserSettingsStore || FSettsName.empty()) return;
  if (!FSettsFixed) {
    FixAllSettings();
    FSettsFixed = true;
  }
  std::string text;
  std::uint32_t err;
  Unmade unmade;
  // After a change of the screen, a store that keeps a text for each size
  // gives the new size's: the numbers the old size's text and the user gave
  // are the old size's, and the new text keeps the values the window shows.
  std::string where = UserSettingsStore->WhereKept(FSettsName);
  const bool another = FSettsAgain && where != FSettsWhere;
  FSettsWhere = std::move(where);
  if (!UserSettingsStore->GetSettingsForm(FSettsName, text, err)) {
    FSettsLoad = TSettsLoad::kUnread;
    LogWyx("Настройки окна ["_w + FSettsName + "] не прочитаны: ошибка ["_w + std::to_string(err) + "] " +
           ErrorText(static_cast<std::int32_t>(err)));
  } else if (FSettsAgain && text == FSettsText) {
    // The text the window holds already, after a change of the screen: the
    // values it gave are scaled with the window by now, and changes the user
    // made since the show stand over them; given again they would put the
    // old screen's values back over both. What the load made of it stays.
  } else {
    FSettsLoad = TSettsLoad::kLoaded;
    FSettsText = text;
    // A text that breaks the script language costs the settings, not the show.
    bool loaded = text.empty();
    const PartValues was = ValuesOf(*this);
    try {
      if (!loaded) loaded = LoadText(*this, std::move(text), unmade);
    } catch (const std::exception& x) {
      OutExcept("LoadSettsForm [" + FSettsName + "]: " + x.what());
    }
    Resnap(*this, was, Applied);
    if (!loaded) {
      FSettsLoad = TSettsLoad::kRefused;
      LogWyx("Настройки окна ["_w + FSettsName + "] не загрузились: они будут отложены при закрытии"_w);
    }
  }
  if (another)
    for (const SnapPart& p : SnapshotsOf(*this))
      if (p.part->Publishes(TWOp::TransSettsLoop)) *p.fixed = GivenAsShown(*this, p);
  TellUnmade(*this, unmade);  // last: the box's loop may free the window
}

void TWForm::SaveSettsForm() {
  TCUserForms* store = UserSettingsStore;
  if (!store || FSettsName.empty() || !FSettsFixed) return;
  const bool changed = AnyNewSettings();
  // A text the show could not read is still the user's: it stays as it is,
  // and a change goes after it, read again now; still unread, the change is
  // not saved.
  std::string before;
  if (FSettsLoad == TSettsLoad::kUnread) {
    if (!changed) return;
    std::uint32_t err;
    if (!store->GetSettingsForm(FSettsName, before, err)) {
      TellUnsaved(*this, *store, "не прочитаны: "_w + ErrorOf(err) + ", новые не записаны"_w,
                  "не прочитаны, изменения окна не сохраняются: "_w + ErrorOf(err));
      return;
    }
    if (!before.empty() && !before.ends_with("\r\n")) before += "\r\n";
  } else if (FSettsLoad == TSettsLoad::kRefused && !KeepRefused(*this, *store)) {
    return;
  }
  if (!changed) {
    store->DeleteSettingsForm(FSettsName);
    return;
  }
  ClearSetts();
  if (before.empty()) OutSetts("\x92#" + FSettsName + "<TWForm> ! *\\;");
  TransAllSetts(*this);
  const std::string text = before + SettsTextSoFar();
  ClearSetts();
  // A text no show could read is not written: the stored one stays.
  if (static_cast<std::int64_t>(text.size()) > kSettingsTextMax) {
    const std::string why = ": "_w + ErrorOf(kErrNotEnoughMemory);
    TellUnsaved(*this, *store, "не сохранены"_w + why, "не сохранены, изменения окна потеряны"_w + why);
    return;
  }
  bool saved = store->OpenSaveNewSettingsForm(FSettsName);
  if (saved) {
    store->AppendSaveNewSettingsForm(FSettsName, text);
    saved = store->CloseSaveNewSettingsForm(FSettsName);
  }
  if (!saved) {
    const std::uint32_t err = store->SaveError();
    const std::string why = err ? ": "_w + ErrorOf(err) : std::string();
    TellUnsaved(*this, *store, "не сохранены"_w + why, "не сохранены, изменения окна потеряны"_w + why);
  }
}
