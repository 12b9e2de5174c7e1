// The tool bar's property tables, its chain of named items, their pictures,
// and the bar's snapshot walk with one record per item.
#include "toolkit/core/wtoolbar.h"

#include <algorithm>
#include <array>

#include "foundation/cp1251.h"
#include "platform/vcl/menus.h"
#include "script/core/registry.h"
#include "toolkit/core/ctlrows.h"
#include "toolkit/core/namedbmp.h"

namespace {

namespace r = ctlrows;
using B = TWToolBar;
using I = TWToolButton;

constexpr std::uint8_t kToolButton = 47;

constexpr std::string_view kStyleNames[] = {"tbsButton",    "tbsCheck",   "tbsDropDown",
                                            "tbsSeparator", "tbsDivider", "tbsTextButton"};
constexpr std::string_view kDrawingNames[] = {"dsNormal", "dsGradient"};
constexpr std::string_view kEdgeBorderNames[] = {"ebLeft", "ebTop", "ebRight", "ebBottom"};
constexpr std::string_view kEdgeStyleNames[] = {"esNone", "esRaised", "esLowered"};

// ---- item

// Name first: a settings block of an item always begins with it, and it is
// not applied again (the item was found or made by it).
const TPropDesc<I> kItemRows[] = {
    {.num = 1, .name = "Name", .code = pcStr, .saved = true, .getS = [](const I& i) { return i.Name(); },
     .setS = [](I& i, std::string_view v) { i.SetName(v); }, .always = true},
    r::Bool<I>(2, "AutoSize", true, [](const I& i) -> std::int32_t { return i.Button()->AutoSize(); },
               [](I& i, std::int32_t v) { i.Button()->SetAutoSize(v != 0); }),
    r::Str<I>(3, "Hint", true, [](const I& i) { return i.Button()->Hint(); },
              [](I& i, std::string_view v) { i.Button()->SetHint(v); }),
    r::Str<I>(4, "Bitmap", true, [](const I& i) { return i.Bitmap(); }, [](I& i, std::string_view v) { i.SetBitmap(v); }),
    r::Enum<I>(5, "Style", true, "TToolButtonStyle", kStyleNames,
               [](const I& i) -> std::int32_t { return i.Button()->Style(); },
               [](I& i, std::int32_t v) { i.Button()->SetStyle(static_cast<TToolButtonStyle>(v)); }),
    r::Int<I>(6, "Width", true, [](const I& i) -> std::int32_t { return i.Button()->Width(); },
              [](I& i, std::int32_t v) { i.Button()->SetWidth(v); }),
    r::Bool<I>(7, "Visible", true, [](const I& i) -> std::int32_t { return i.Button()->Visible(); },
               [](I& i, std::int32_t v) { i.Button()->SetVisible(v != 0); }),
};

// Reads an item record that no item takes, up to its end byte.
void SkipItem(TPropStream& s) {
  for (std::uint8_t n; s.NextProp(n);) {
    const TPropDesc<I>* d = proptable::Find<I>(kItemRows, n);
    if (!d) continue;
    switch (d->code) {
      case pcInt: s.PropInt(); break;
      case pcStr: s.PropStr(); break;
      default: s.PropByte(); break;
    }
  }
}

// A record 47 of a design stream: the item its first entry (Name) names
// reads the record. A record that does not begin with a name, or whose name
// is refused, is passed over.
void LoadItem(void* bar, TPropStream& s) {
  const std::int32_t at = s.Pos();
  std::uint8_t n = 0;
  const bool named = s.NextProp(n) && n == 1;
  const std::string name = named ? s.PropStr() : std::string();
  s.SetPos(at);
  TWToolButton* item = named ? static_cast<B*>(bar)->NamedItem(name) : nullptr;
  if (item) ::LoadPropsIn<I>(kItemRows, *item, s, TUnknownProp::kPassOver);
  else SkipItem(s);
}

// Registered right after the bar's ToolButton row, once per module: the item
// class, then the row holds its objects.
void RegItems(QYFRE* m, bool flag) {
  TWToolButton::RegClassQYFRE(m, flag);
  if (flag) SetRtvPropClass(proptable::RegisteredProp(m, "TWTOOLBAR", kToolButton), FindRtv(m, "TWTOOLBUTTON"));
}

// The ToolButton row reads items from design streams and registers the item
// class; the bar's own walk takes the items' snapshot, comparison, lines and
// applied settings, so the row itself is not saved.
const TNestedOps kItemOps = {"TWToolButton", LoadItem, nullptr, nullptr, nullptr, nullptr, RegItems};

// ---- bar

const auto kRows = r::Join(
    r::Head<B>(),
    std::to_array<TPropDesc<B>>({
        r::HelpContext<B>(11, true),
        r::Align<B>(13, true),
        r::Anchors<B>(14, true),
        r::Bool<B>(15, "AutoSize", true, [](const B& b) -> std::int32_t { return b.AutoSize(); },
                   [](B& b, std::int32_t v) { b.SetAutoSize(v != 0); }),
        r::Int<B>(16, "BorderWidth", true, [](const B& b) -> std::int32_t { return b.BorderWidth(); },
                  [](B& b, std::int32_t v) { b.SetBorderWidth(v); }),
        r::Int<B>(17, "ButtonHeight", true, [](const B& b) -> std::int32_t { return b.ButtonHeight(); },
                  [](B& b, std::int32_t v) { b.SetButtonHeight(v); }),
        r::Int<B>(18, "ButtonWidth", true, [](const B& b) -> std::int32_t { return b.ButtonWidth(); },
                  [](B& b, std::int32_t v) { b.SetButtonWidth(v); }),
        r::Caption<B>(19, true),
        r::Color<B>(20, true),
        r::BoolField<B, &B::Ctl3D>(22, "Ctl3D", true),
        r::BoolField<B, &B::Customizable>(23, "Customizable", true),
        r::Enum<B>(25, "DrawingStyle", true, "TTBDrawingStyle", kDrawingNames,
                   [](const B& b) -> std::int32_t { return b.DrawingStyle; },
                   [](B& b, std::int32_t v) { b.DrawingStyle = static_cast<TTBDrawingStyle>(v); }),
        {.num = 26, .name = "EdgeBorders", .code = pcSet, .saved = true,
         .get = [](const B& b) -> std::int32_t { return b.EdgeBorders(); },
         .set = [](B& b, std::int32_t v) { b.SetEdgeBorders(static_cast<TEdgeBorders>(v)); },
         .enumType = "TEdgeBorder", .enumNames = kEdgeBorderNames},
        r::Enum<B>(27, "EdgeInner", true, "TEdgeStyle", kEdgeStyleNames,
                   [](const B& b) -> std::int32_t { return b.EdgeInner(); },
                   [](B& b, std::int32_t v) { b.SetEdgeInner(static_cast<TEdgeStyle>(v)); }),
        r::Enum<B>(28, "EdgeOuter", true, "TEdgeStyle", kEdgeStyleNames,
                   [](const B& b) -> std::int32_t { return b.EdgeOuter(); },
                   [](B& b, std::int32_t v) { b.SetEdgeOuter(static_cast<TEdgeStyle>(v)); }),
        r::Enabled<B>(29, true),
        r::Bool<B>(30, "Flat", true, [](const B& b) -> std::int32_t { return b.Flat(); },
                   [](B& b, std::int32_t v) { b.SetFlat(v != 0); }),
        r::IntField<B, &B::GradientEndColor>(31, "GradientEndColor", true),
        r::IntField<B, &B::GradientStartColor>(32, "GradientStartColor", true),
        r::BoolField<B, &B::HideClippedButtons>(33, "HideClippedButtons", true),
        r::IntField<B, &B::HotTrackColor>(35, "HotTrackColor", true),
        r::Int<B>(37, "Indent", true, [](const B& b) -> std::int32_t { return b.Indent(); },
                  [](B& b, std::int32_t v) { b.SetIndent(v); }),
        r::BoolField<B, &B::List>(38, "List", true),
        r::Bool<B>(42, "ShowCaptions", true, [](const B& b) -> std::int32_t { return b.ShowCaptions(); },
                   [](B& b, std::int32_t v) { b.SetShowCaptions(v != 0); }),
        r::BoolField<B, &B::AllowTextButtons>(43, "AllowTextButtons", true),
        r::BoolField<B, &B::Transparent>(44, "Transparent", true),
        r::Bool<B>(45, "Wrapable", true, [](const B& b) -> std::int32_t { return b.Wrapable(); },
                   [](B& b, std::int32_t v) { b.SetWrapable(v != 0); }),
        {.num = kToolButton, .name = "ToolButton", .code = pcObject, .saved = false, .nested = &kItemOps,
         .obj = [](B& b) -> void* { return &b; }},
        r::Techno<B>(48, true),
    }));

// The objects of a compiled ToolButton value, in the order of the text.
std::vector<const TQYAVCL*> ItemObjects(const TQYPVCL* v) {
  std::vector<const TQYAVCL*> objs;
  for (const TQYVCLItem* it = v->vch; it; it = it->nxt)
    if (it->obj) objs.push_back(it->obj);
  std::reverse(objs.begin(), objs.end());
  return objs;
}

// The name an item object begins with: its first value, assigned, "NAME", a string.
bool ItemName(const TQYAVCL* obj, std::string& name) {
  const TQYPVCL* v = obj->fir;
  if (!v || !v->yvx || !v->puc || v->puc->fbt != pcStr || proptable::ValueName(v) != "NAME") return false;
  name.assign(v->vax ? v->vax : "", v->vax ? static_cast<std::size_t>(v->vaz) : 0);
  return true;
}

}  // namespace

// ---- item

std::span<const TPropDesc<TWToolButton>> TWToolButton::Table() { return kItemRows; }

TWToolButton::TWToolButton(TWToolBar* own) : FOwn(own) {
  auto* b = new TToolButton(own);
  b->SetParent(own);
  MakeDefaultPopup(*b);
  FData = b;
}

TWToolButton::~TWToolButton() {
  if (TToolButton* b = FData.get()) {
    delete b->PopupMenu();
    b->SetPopupMenu(nullptr);
  }
}

std::string TWToolButton::Name() const { return FData ? FData->Name() : std::string(); }

bool TWToolButton::SetName(std::string_view name) { return FData && FData->SetName(name); }

void TWToolButton::SetBitmap(std::string_view name) {
  FBitmap = name;
  FOwn->AddButtonImage(*this);
}

void TWToolButton::RegClassQYFRE(QYFRE* m, bool flag) {
  ::RegClassQYFRE(Table(), "TWTOOLBUTTON", m, flag);
  if (flag)
    if (QYCLP* name = proptable::RegisteredProp(m, "TWTOOLBUTTON", 1)) SetRtvNameProp(FindRtv(m, "TWTOOLBUTTON"), name);
}

// ---- bar

std::span<const TPropDesc<TWToolBar>> TWToolBar::Table() { return kRows; }

TWToolBar::TWToolBar(TComponent* owner) : TWControl(owner) { MakeDefaultPopup(*this); }

// The items go first: each frees its button's pop-up menu, and the buttons
// go with the bar's components.
TWToolBar::~TWToolBar() { FItems.clear(); }

TWToolButton* TWToolBar::AppendButton() {
  TWToolButton* item = FItems.emplace_back(std::make_unique<TWToolButton>(this)).get();
  FItemOf[item->Button()] = item;
  if (FOnClickButton) item->Button()->OnClick = FOnClickButton;
  return item;
}

// A named item is found through the library's index of the bar's components,
// so that a bar of many named items is filled in time linear in their number.
TWToolButton* TWToolBar::ButtonByName(std::string_view name) {
  if (name.empty()) {
    for (const auto& i : FItems)
      if (i->Name().empty()) return i.get();
  } else if (TComponent* c = FindComponent(name)) {
    const auto it = FItemOf.find(c);
    return it != FItemOf.end() && it->second->Button() == c && c->Name() == name ? it->second : nullptr;
  }
  // The library's rule for a component of the bar, tried before anything is made.
  TComponent probe(nullptr);
  if (!probe.SetName(name)) return nullptr;
  TWToolButton* item = AppendButton();
  item->SetName(name);
  return item;
}

TWToolButton* TWToolBar::NamedItem(std::string_view name) {
  TWToolButton* item = ButtonByName(name);
  if (!item && FFrm)
    FFrm->MassWarningX("Кнопка ["_w + std::string(name) + "] панели ["_w + Name() + "] не создана: имя не годится"_w,
                       "ButtonByName");
  return item;
}

TWToolButton* TWToolBar::FirstButton() {
  FCurrToolButton = 0;
  return FItems.empty() ? nullptr : FItems.front().get();
}

TWToolButton* TWToolBar::NextButton() {
  if (FCurrToolButton >= FItems.size()) return nullptr;
  ++FCurrToolButton;
  return FCurrToolButton < FItems.size() ? FItems[FCurrToolButton].get() : nullptr;
}

void TWToolBar::AddButtonImage(TWToolButton& item) {
  if (!Images()) {
    auto* list = new TImageList(this);
    list->SetSize(ButtonWidth(), ButtonHeight());
    SetImages(list);
  }
  AddImageBmp(*Images(), item.Bitmap());
  item.Button()->SetImageIndex(Images()->Count() - 1);
}

TWOps TWToolBar::PublishedOps() const {
  return Ops({TWOp::ForAnchors, TWOp::FixSettingsIn, TWOp::FixSettings, TWOp::NewSettingsIn, TWOp::AnchorsNewSettings,
              TWOp::EdgeBordersNewSettings, TWOp::NewSettings, TWOp::TransSettsLoop, TWOp::TransSettsIn,
              TWOp::TransSetts, TWOp::ForwSettsIn, TWOp::ForwSetts, TWOp::RegClassQYFRE});
}

void TWToolBar::FixSettingsIn(TPropStream& w) {
  for (const TPropDesc<B>& d : kRows) {
    if (d.num == kToolButton) {
      for (const auto& i : FItems) {
        w.FixB(kToolButton);
        ::FixSettingsIn(TWToolButton::Table(), *i, w);
      }
    } else if (d.saved) {
      proptable::FixValue(d, *this, w);
    }
  }
  w.FixEnd();
}

bool TWToolBar::NewSettingsIn(TPropStream& r) {
  std::size_t item = 0;
  for (std::uint8_t n; r.NextProp(n);) {
    if (n == kToolButton) {
      // Items are never removed, so every record has its item.
      if (item >= FItems.size() || ::NewSettingsIn(TWToolButton::Table(), *FItems[item++], r)) return true;
      continue;
    }
    const TPropDesc<B>* d = proptable::Find<B>(kRows, n);
    if (d && d->saved && proptable::ValueDiffers(*d, *this, r)) return true;
  }
  return false;
}

void TWToolBar::TransSettsLoop(TPropStream& r, TSettsOut& out) {
  std::size_t item = 0;
  for (std::uint8_t n; r.NextProp(n);) {
    if (n == kToolButton) {
      if (item >= FItems.size()) return;
      ::TransSettsIn(TWToolButton::Table(), TWToolButton::kClassName, *FItems[item++], r, out, "ToolButton");
      continue;
    }
    const TPropDesc<B>* d = proptable::Find<B>(kRows, n);
    if (d && d->saved && proptable::ValueDiffers(*d, *this, r)) proptable::WriteLine(*d, *this, out, r);
  }
}

namespace {

// The bar held while it is filled, let go whatever happens.
struct Held {
  explicit Held(TToolBar& bar) : bar_(bar) { bar_.BeginUpdate(); }
  ~Held() { bar_.EndUpdate(); }
  Held(const Held&) = delete;
  Held& operator=(const Held&) = delete;
  TToolBar& bar_;
};

}  // namespace

void TWToolBar::LoadPropsIn(TPropStream& r) {
  const Held held(*this);
  TWControl::LoadPropsIn(r);
}

void TWToolBar::ForwSettsIn(const TQYAVCL* values) {
  const Held held(*this);
  ::ForwSettsIn(Table(), *this, values);
  if (!values) return;
  for (const TQYPVCL* v = values->fir; v; v = v->nxt) {
    if (!v->yvx || !v->puc || v->puc->fbt != pcObject || proptable::ValueName(v) != "TOOLBUTTON") continue;
    for (const TQYAVCL* obj : ItemObjects(v)) {
      std::string name;
      if (!ItemName(obj, name)) continue;
      if (TWToolButton* item = NamedItem(name)) ::ForwSettsIn(TWToolButton::Table().subspan(1), *item, obj);
    }
  }
}

void TWToolBar::RegClassQYFRE(QYFRE* m, bool flag) { ::RegClassQYFRE(Table(), "TWTOOLBAR", m, flag); }
