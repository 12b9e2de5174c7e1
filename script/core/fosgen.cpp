// The form-description writer (see fosgen.h): FosQYSYL writes a laid-out
// control list as a form module, and the line builders serve the parser's
// settings merge. The layout that GenQYSYL makes first is in foslayout.cpp.
#include "script/core/fosgen.h"

#include <algorithm>
#include <vector>

#include "foundation/cp1251.h"
#include "foundation/files.h"
#include "foundation/fisa.h"
#include "script/core/datadesc.h"
#include "script/core/fosframe.h"
#include "script/core/pastext.h"
#include "script/core/wyxlog.h"

namespace {

// Writes a laid-out control list as the text of one form module. Run collects the text in out_ and
// hands it to the file in one write at the end. Fonts are numbered first, because later blocks
// refer to them by number; then the frame analysis settles which bevels become panels and so where
// a control is written. An ordinary control in a frame appears twice: Control writes its
// properties and names the frame, and the page or container that holds it adds the position later.
// gEnv supplies the clock and the window measures.
FosEnv gEnv;

const std::string kSep75(75, '\x90');
constexpr std::string_view kCrLf = "\r\n";
constexpr std::string_view kSansSerif = "MS Sans Serif";

// A from-text goes into a brace comment, which its own braces would end early.
std::string FromLine(std::string_view s) {
  std::string q = WyxQuoted(s);
  std::replace(q.begin(), q.end(), '{', '(');
  std::replace(q.begin(), q.end(), '}', ')');
  return "    {from " + q + "}";
}

// Property assignments of one line; each but the first gets a leading blank.
class Props {
 public:
  // Pass false when the text follows a header on the same line: Props(false).Int("Size", 8) gives
  // " Size=8;", while Props().Int("Left", 1).Int("Top", 2) gives "Left=1; Top=2;".
  explicit Props(bool first = true) : first_(first) {}
  Props& Add(std::string_view name, std::string_view value) {
    if (!first_) s_ += ' ';
    first_ = false;
    s_ += std::string(name) + "=" + std::string(value) + ";";
    return *this;
  }
  Props& Int(std::string_view name, std::int32_t v) { return Add(name, std::to_string(v)); }
  Props& Col(std::string_view name, std::uint32_t v) { return Add(name, IntHexH(static_cast<std::int32_t>(v)).view()); }
  Props& Bool(std::string_view name, bool v) { return Add(name, v ? "T" : "F"); }
  Props& IfTrue(std::string_view name, bool v) { return v ? Bool(name, true) : *this; }
  Props& Str(std::string_view name, std::string_view v) { return Add(name, WyxQuoted(v)); }
  const std::string& Text() const { return s_; }
  bool Empty() const { return s_.empty(); }

 private:
  bool first_;
  std::string s_;
};

// Bits 0 to 3 select the names in table order and higher bits are ignored: 5 has bits 0 and 2 set
// and gives [fsBold,fsUnderline], 0 gives [].
std::string StyleSet(std::uint8_t sty) {
  static constexpr std::string_view kNames[] = {"fsBold", "fsItalic", "fsUnderline", "fsStrikeOut"};
  std::string s;
  for (unsigned b = 0; b < 4; ++b)
    if ((sty >> b) & 1u) s += (s.empty() ? "" : ",") + std::string(kNames[b]);
  return "[" + s + "]";
}

// The properties of a toolkit font (TWFont, TBFont) after its header.
void TkFontProps(Props& p, const TQYFont& f) {
  // An empty name or MS Sans Serif is left out, as are a zero colour, an empty style and a pitch
  // other than 1 or 2; the size is written even when it is 0.
  const std::string_view name = PView(f.nam);
  if (!name.empty() && name != kSansSerif) p.Str("Name", name);
  if (f.col != 0) p.Col("Color", f.col);
  p.Int("Size", f.siz);
  if (f.sty != 0) p.Add("Style", StyleSet(f.sty));
  if (f.pit == 1) p.Add("Pitch", "fpVariable");
  if (f.pit == 2) p.Add("Pitch", "fpFixed");
}

// Null when a link is missing or the linked settings are of another kind, since only mvcFont tells
// that the untyped dat is a TQYFont.
const TQYFont* FontOf(const QYWOS* w) {
  return w && w->fnt && w->fnt->vis.typ == mvcFont ? static_cast<const TQYFont*>(w->fnt->vis.dat) : nullptr;
}

// Of the TEVCL kinds, a plain class (0), progress bar (3), timer (4), radio group (7) and bevel
// (14) are the ones that do not take the toolkit's font class.
bool ToolkitKind(int kind) {
  return kind == 1 || kind == 2 || kind == 5 || kind == 6 || (kind >= 8 && kind <= 13) || kind == 15 || kind == 16;
}

// A registered font and whether it is the toolkit's.
struct RegFont {
  TQYFont font;
  bool toolkit;
};

// Writes the settings text of a list of controls.
class Writer {
 public:
  Writer(QYSYL& list, QYFRE* m, std::int32_t menus) : list_(list), m_(m), menus_(menus) {}

  void Run() {
    const std::string path(PView(list_.way));
    std::string folder, file, ext;
    SplitPath(path, folder, file, ext);
    // Cuts at the first dot, so A.B gives A; without a dot find returns npos and the whole name is
    // kept.
    const std::string n = file.substr(0, file.find('.'));
    FHANDLE h;
    std::uint32_t err;
    // The file is opened before the records are touched, so on failure the list keeps its frames
    // and font numbers as they were.
    if (!FCreate(h, path, err)) return;
    Raw(" FosUnit " + n + ";");
    Raw(kSep75);
    Raw("");
    RegisterFonts();
    Raw("’#Font"_w + n + "<TWFont> ! Name=" + WyxQuoted(kFosFontName) + "; Size=" + std::to_string(kFosFontSize) + ";\\;");
    Raw("");
    Raw("’#"_w + n + "<TWForm> ! *" + std::string(DaTiStrS(gEnv.now()).view()) + ";");
    ++level_;
    FormProps(n);
    FosLog("-----------");
    FosLog("[" + path + "]");
    path_ = path;
    // Must come before the first Control: it fills the enclosures that WrittenAlone asks for,
    // moves group members into their group's frame and may set bvl on an edit.
    FrameQYSYL(m_, list_);
    for (const QYSYC* c = list_.fir; c; c = c->nxt)
      if (WrittenAlone(c)) Control(c);
    // Outermost frames start here. One that lies inside another is reached through Member, and
    // starting it here too would write it twice.
    for (const QYSYC* c = list_.fir; c; c = c->nxt) {
      if (FrameOf(c) || !AsetQYWOS(c->vix) || (KindQYSYC(c) != TVFINTPageControl && !IsGroupQYSYC(c))) continue;
      Raw("");
      if (KindQYSYC(c) == TVFINTPageControl) PageControl(c, nullptr);
      else Container(c, nullptr);
      OutsideComments();
    }
    if (list_.fos && list_.fos->stb) StatusBar();
    --level_;
    Raw("");
    Raw("\\;- " + n + ".");
    Raw("");
    Raw(kSep75);
    std::uint32_t put = 0;
    FWrite(h, out_.data(), static_cast<std::uint32_t>(out_.size()), put);
    FClose(h);
    // The numbers are stored in the settings records but mean something only in this text, so they
    // go back to 0, which stands for not registered.
    for (const QYSYC* c = list_.fir; c; c = c->nxt)
      for (const QYWOS* w : {c->vix, c->vix ? c->vix->kom : nullptr})
        if (TQYFont* f = const_cast<TQYFont*>(FontOf(w))) f->reg = 0;
  }

 private:
  void Raw(std::string_view line) {
    out_ += line;
    out_ += kCrLf;
  }
  // Two blanks for each level. A block raises level_ after its head and lowers it after its
  // closing mark; leaving between the two would shift the lines that follow.
  void Line(std::string_view line) {
    out_.append(static_cast<std::size_t>(level_) * 2, ' ');
    Raw(line);
  }
  void Line(const Props& p) {
    if (!p.Empty()) Line(p.Text());
  }

  // Numbers are given in list order, a control's own font before its label's, and both go by the
  // control's kind. The declarations follow once all are numbered: the Font ones from last to
  // first, then the TWFont ones from first to last.
  void RegisterFonts() {
    for (const QYSYC* c = list_.fir; c; c = c->nxt) {
      if (!c->vix) continue;
      const bool toolkit = ToolkitKind(c->vin ? c->vin->tpy : 0);
      for (const QYWOS* w : {c->vix, c->vix->kom})
        if (TQYFont* f = const_cast<TQYFont*>(FontOf(w))) f->reg = Register(*f, toolkit);
    }
    for (auto it = fonts_.rbegin(); it != fonts_.rend(); ++it) {
      if (it->toolkit) continue;
      const TQYFont& f = it->font;
      Props p(false);
      const std::string_view name = PView(f.nam);
      if (!name.empty() && name != kSansSerif) p.Str("Name", name);
      if (f.col != 0) p.Col("Color", f.col);
      p.Int("Size", f.siz).Int("Style", f.sty).Int("Pitch", f.pit).Col("BackgroundColor", f.bgc);
      Raw("’#Font"_w + std::to_string(it->font.reg) + "<Font> !" + p.Text() + "\\;");
    }
    for (const RegFont& r : fonts_) {
      if (!r.toolkit) continue;
      Props p(false);
      TkFontProps(p, r.font);
      Raw("’#Font"_w + std::to_string(r.font.reg) + "<TWFont> !" + p.Text() + "\\;");
    }
  }

  // A font equal in name, colour, size, style and pitch to one registered for the same class
  // shares its number. A new one gets the list size after it is added, so numbers start at 1 and
  // run on across both classes: a toolkit font, a plain one and another toolkit one get 1, 2 and
  // 3.
  std::int32_t Register(const TQYFont& f, bool toolkit) {
    for (const RegFont& r : fonts_)
      if (r.toolkit == toolkit && PView(r.font.nam) == PView(f.nam) && r.font.col == f.col && r.font.siz == f.siz &&
          r.font.sty == f.sty && r.font.pit == f.pit)
        return r.font.reg;
    fonts_.push_back({f, toolkit});
    fonts_.back().font.reg = static_cast<std::int32_t>(fonts_.size());
    return fonts_.back().font.reg;
  }

  void FormProps(const std::string& n) {
    const TQYForm& f = list_.fos ? *list_.fos : kDefForm;
    if (list_.frm) Raw(FromLine(PView(list_.frm)));
    if (f.cap.len > 0) Line(Props().Str("Caption", LView(f.cap)));
    Line(Props().Int("Left", f.lef).Int("Top", f.top));
    // Window height less both frame edges, the title and 1; each menu takes a further menuBar - 1.
    // With hig 400, frameH 4, caption 19 and menuBar 20, no menu gives 400 - 8 - 19 - 1 = 372 and
    // one menu gives 353.
    const std::int32_t height =
        f.hig - 2 * gEnv.frameH - gEnv.caption + menus_ - menus_ * gEnv.menuBar - 1;
    Line(Props().Int("ClientWidth", f.wid - 2 * gEnv.frameW).Int("ClientHeight", height));
    Line(Props().Col("Color", static_cast<std::uint32_t>(f.col)).Bool("AutoSize", f.auz));
    Line(Props().Int("WidthScreen", f.scw).Int("HeightScreen", f.sch));
    Line("+ Font<Font" + n + ">;\\;");
    Line("propertynest;");
  }

  void FontBlock(const QYWOS* w) {
    const TQYFont* f = FontOf(w);
    if (!f) return;
    if (f->reg > 0) {
      Line("+ Font<Font" + std::to_string(f->reg) + ">\\;");
      return;
    }
    Props p(false);
    TkFontProps(p, *f);
    Line("+ Font;" + p.Text() + "\\;");
  }

  // Writes a control's label as a nested block. Coordinates of 0 or less are left out, and if none
  // remains Line drops the position line altogether.
  void Comment(const QYWOS* w) {
    const QYWOS* k = w->kom;
    if (!k || k->vis.typ != mvcComm || !k->vis.dat) return;
    const auto& c = *static_cast<const TQYComm*>(k->vis.dat);
    Props head(false);
    head.Str("Caption", LView(c.cap));
    if (c.uvs) head.Bool("Visible", false);
    Line("+ Comment<TWLabel>;" + head.Text());
    ++level_;
    Props pos;
    if (c.lef > 0) pos.Int("Left", c.lef);
    if (c.top > 0) pos.Int("Top", c.top);
    if (c.wid > 0) pos.Int("Width", c.wid);
    if (c.hig > 0) pos.Int("Height", c.hig);
    Line(pos);
    FontBlock(k);
    Line("\\;");
    --level_;
  }

  // Left, Top, Width, Height (and Visible F when hidden), relative to box when given.
  static Props Place(const TQYAset& a, const TQYAset* box) {
    // With a box at Left 100 a control at 120 gets Left=20, so both must be in the same
    // coordinates. uvs means hidden, hence the inverted Visible.
    Props p;
    p.Int("Left", a.lef - (box ? box->lef : 0)).Int("Top", a.top - (box ? box->top : 0));
    p.Int("Width", a.wid).Int("Height", a.hig);
    if (a.uvs) p.Bool("Visible", false);
    return p;
  }

  // Inside a frame the position is written with the frame.
  void Position(const QYSYC* c, const TQYAset& a) {
    if (!FrameOf(c)) Line(Place(a, nullptr));
  }

  // colour is the caller's leave to write a colour at all; it still appears only if ycl says that
  // one was set.
  void TabLine(const TQYAset& a, bool colour) {
    Props p;
    p.Int("TabOrder", a.tbo).Bool("TabStop", a.tbs);
    if (!a.edt) p.Bool("ReadOnly", true);
    if (colour && a.ycl) p.Col("Color", static_cast<std::uint32_t>(a.col));
    Line(p);
  }

  void GridSource(const QYSYC* c) {
    const auto* grid = static_cast<const QYSYC*>(c->eyc);
    if (!grid || !grid->vin) return;
    Line(Props().Str("GridSource", PView(grid->vin->nam)).Str("GridSourceField", PView(c->efi)));
  }

  // A progress bar or timer can come as an edit, told apart by pgs and tmr, so these are looked at
  // before the kind's own class. A group bevel takes the class that the frame analysis gave it.
  // The caller must have checked vin, and for an edit vix and its record.
  std::string ClassName(const QYSYC* c) const {
    const int kind = c->vin->tpy;
    if (kind == TVFINTEdit && c->vix->vis.typ == mvcEdit) {
      const auto& e = *static_cast<const TQYEdit*>(c->vix->vis.dat);
      if (e.pgs) return "TWProgressBar";
      if (e.tmr) return "TWTimer";
    }
    if (const QYSYV* v = EnclosureOf(c); v && v->cls) return std::string(PView(v->cls));
    const std::string_view cls = TevclClass(kind);
    return cls.empty() ? "unknown" : std::string(cls);
  }

  static bool Visual(const QYSYC* c) { return c->vix && c->vin && c->vix->vis.dat; }

  // Pages and groups are written with their contents; a bevel inside a frame
  // and a bevel that only frames an edit are not written on their own.
  static bool WrittenAlone(const QYSYC* c) {
    const int k = KindQYSYC(c);
    return k != TVFINTTabSheet && k != TVFINTPageControl &&
           !(k == TVFINTBevel && (IsGroupQYSYC(c) || IsBeveledQYSYC(c) || FrameOf(c)));
  }

  static std::string InFrame(const QYSYC* c) {
    return FrameOf(c) ? " in " + std::string(NameQYSYC(FrameOf(c))) + "." : std::string();
  }

  // In a frame the head names that frame and Position stays silent, because the page or container
  // written later adds the place. The settings kind, not the descriptor kind, chooses the branch,
  // as it tells which record dat points to.
  void Control(const QYSYC* c) {
    if (!Visual(c)) return;
    Raw("");
    if (c->epw) {
      Raw(FromLine(PView(c->epw)));
      Raw("");
    }
    Line("+ " + std::string(NameQYSYC(c)) + "<" + ClassName(c) + ">;" + InFrame(c));
    ++level_;
    if (const QYDEI* info = c->vin->par; info && info->fod) {
      std::string value;
      VelToPas(m_, info->fod, true, value, 1u << ptoWYX);
      Line(value);
    }
    switch (c->vix->vis.typ) {
      case mvcEdit:
      case mvcGuid: Edit(c); break;
      case mvcButt: Button(c); break;
      case mvcChkb:
      case mvcCmbx:
      case mvcMemo: {
        const auto& k = *static_cast<const TQYChkb*>(c->vix->vis.dat);
        Choice(c, k.hdr, k.cap);
        break;
      }
      case mvcLChk: {
        const auto& k = *static_cast<const TQYLChk*>(c->vix->vis.dat);
        Choice(c, k.hdr, k.cap);
        Line(Props().Int("Columns", k.clm));
        break;
      }
      case mvcComt: Text(c); break;
      case mvcBevl: Bevel(c); break;
      case mvcGrid: Grid(c); break;
      default: FontBlock(c->vix); break;
    }
    Line("\\;");
    --level_;
  }

  void Edit(const QYSYC* c) {
    const auto& e = *static_cast<const TQYEdit*>(c->vix->vis.dat);
    // A timer has nothing to place or colour, so the interval is all it gets; 0 is written as
    // 1000.
    if (e.tmr) {
      Line(Props().Int("Interval", e.tmi ? e.tmi : 1000));
      return;
    }
    GridSource(c);
    Comment(c->vix);
    if (e.cap.len > 0) Line(Props().Str("Caption", LView(e.cap)));
    Position(c, e.hdr);
    if (e.psw) Line(Props().Str("PasswordSymb", "*"));
    // A copy, so that the colour swapped for a guider reaches the text but not the settings
    // record.
    TQYAset tab = e.hdr;
    if (c->vix->vis.typ == mvcGuid && tab.col == 0x808000) tab.col = 0xC0C0C0;
    TabLine(tab, !e.pgs);
    FontBlock(c->vix);
    if (e.pgs) return;
    Line(Props().Int("Letters", e.lda).Int("Decimals", e.ldc));
    Line("BorderStyle=" + std::string(PView(e.bst)) + ";");
    // Also set by the frame analysis when a bevel frames only this edit; that bevel is then not
    // written.
    if (e.bvl) Line("Beveled=T;");
    // A guider's button needs a bitmap, a date edit's needs only cal: without a bitmap GlyphButton
    // writes the bare head and its end.
    if (c->vix->vis.typ == mvcGuid && e.bmp) GlyphButton("+ Button<TGButton>;", e);
    if (c->vin->tpy == TVFINTDateEdit && e.cal) GlyphButton("+ CalendarButton<TCButton>;", e);
  }

  // The small button of a guider or a date edit, with the edit's bitmap.
  void GlyphButton(std::string_view head, const TQYEdit& e) {
    Props p(false);
    if (e.bmp) p.Str("Caption", "").Str("Bitmap", PView(e.bmp)).Int("NumGlyphs", e.ngy).Int("Width", 18);
    Line(std::string(head) + p.Text() + "\\;");
  }

  void Button(const QYSYC* c) {
    const auto& b = *static_cast<const TQYButt*>(c->vix->vis.dat);
    if (b.def) Line("Default=T;");
    // bucNIL writes nothing. The default record holds bucYES, so a button left at its defaults
    // does get bcfYES.
    if (b.buc == bucYES) Line("CloseFormType=bcfYES;");
    if (b.buc == bucNOU) Line("CloseFormType=bcfNOU;");
    Comment(c->vix);
    Props cap;
    cap.Str("Caption", LView(b.cap));
    if (b.bmp) cap.Str("Bitmap", PView(b.bmp));
    Line(cap);
    Position(c, b.hdr);
    Props tab;
    tab.Int("TabOrder", b.hdr.tbo).Bool("TabStop", b.hdr.tbs);
    if (b.hdr.ycl) tab.Col("Color", static_cast<std::uint32_t>(b.hdr.col));
    Line(tab);
    FontBlock(c->vix);
    if (b.num != 0) Line(Props().Int("NumGlyphs", b.num));
  }

  // Check box, combo box, radio group, memo and check list box.
  void Choice(const QYSYC* c, const TQYAset& hdr, const QYLTX& cap) {
    GridSource(c);
    Comment(c->vix);
    Line(Props().Str("Caption", LView(cap)));
    Position(c, hdr);
    TabLine(hdr, true);
    FontBlock(c->vix);
  }

  void Text(const QYSYC* c) {
    const auto& t = *static_cast<const TQYChkb*>(c->vix->vis.dat);
    Line(Props().Str("Caption", LView(t.cap)));
    Position(c, t.hdr);
    FontBlock(c->vix);
  }

  // Only a bevel outside frames is written on its own.
  void Bevel(const QYSYC* c) {
    const TQYAset& a = static_cast<const TQYBevl*>(c->vix->vis.dat)->hdr;
    // uvs goes out as it is under UnVisible, T when hidden, whereas Place writes the opposite
    // property, Visible.
    Line(Props().Int("Left", a.lef).Int("Top", a.top).Int("Width", a.wid).Int("Height", a.hig).Bool("UnVisible", a.uvs));
    FontBlock(c->vix);
  }

  void GridFont(std::string_view name, const QYWOS* w) {
    if (!w || w->vis.typ != mvcFont || !w->vis.dat) return;
    const auto& f = *static_cast<const TQYFont*>(w->vis.dat);
    Props p(false);
    TkFontProps(p, f);
    p.Col("BackgroundColor", f.bgc);
    Line("+ " + std::string(name) + "<TBFont>;" + p.Text() + "\\;");
  }

  void Grid(const QYSYC* c) {
    const auto& g = *static_cast<const TQYGrid*>(c->vix->vis.dat);
    Comment(c->vix);
    if (g.cap.len > 0) Line(Props().Str("Caption", LView(g.cap)));
    if (g.rpw > 0) {
      Line(Props().Int("RowsPerWindow", g.rpw));
      Line("Align=alClient;");
      Line("+ VScrollBar<TWScrollBar>; Align=alRight\\;");
      Line("+ HScrollBar<TWScrollBar>; Align=alBottom\\;");
    }
    Position(c, g.hdr);
    TabLine(g.hdr, true);
    if (c->wex) Raw(FromLine(PView(c->wex)));
    GridFont("FontHead", g.ttlB);
    GridFont("FontSimp", g.smpB);
    GridFont("FontSimpCursor", g.smpC);
    for (const TQYGrcl* k = g.fir; k; k = k->nxt) {
      Props head(false);
      head.Str("Name", PView(k->fld)).Str("Caption", PView(k->cap)).Bool("Visible", k->vis).Int("Order", k->ord);
      Line("+ Column<TColumn>;" + head.Text());
      ++level_;
      if (k->aop != 0) Line("Editor=T;");
      Line(Props().Int("Width", k->wdt).Int("Letters", k->lda).Int("Decimals", k->ldc));
      Line("\\;");
      --level_;
    }
    // These names must match the panels that StatusBar writes.
    if (g.stb) Line(Props().Str("CounterPanel", "Counter").Str("SearchPanel", "Search"));
  }

  // Frames ------------------------------------------------------------------

  void PageControl(const QYSYC* p, const TQYAset* box) {
    const TQYAset& a = *AsetQYWOS(p->vix);
    const std::string name(NameQYSYC(p));
    Line("+ " + name + "<TWPageControl>;");
    ++level_;
    Comment(p->vix);
    Line(Place(a, box));
    Line(Props().Int("TabOrder", a.tbo).Bool("TabStop", a.tbs));
    FontBlock(p->vix);
    std::vector<const QYSYC*> sheets, others;
    for (const QYSYC* c = list_.fir; c; c = c->nxt) {
      if (FrameOf(c) != p || !Visual(c)) continue;
      // Only an mvcTbsh record may go to sheets, since the sort casts dat to TQYTbsh. Anything
      // else directly on the page control is listed as an error.
      if (KindQYSYC(c) != TVFINTTabSheet || c->vix->vis.typ != mvcTbsh) {
        others.push_back(c);
      } else if (sheets.size() < static_cast<std::size_t>(kFosMaxTabSheets)) {
        sheets.push_back(c);
      } else {
        // The walk ends here, so the message appears once and the sheets beyond the limit are left
        // out.
        ErrBoxWyx("Превышен предел kTSE"_w + std::string(kWyxBoxEnd), "FosQYSYL");
        break;
      }
    }
    // Stable, so sheets with the same pgi keep their list order.
    std::stable_sort(sheets.begin(), sheets.end(), [](const QYSYC* x, const QYSYC* y) {
      return static_cast<const TQYTbsh*>(x->vix->vis.dat)->pgi < static_cast<const TQYTbsh*>(y->vix->vis.dat)->pgi;
    });
    for (const QYSYC* s : sheets) TabSheet(s);
    for (const QYSYC* c : others) Line(std::string(NameQYSYC(c)) + ";- error.");
    --level_;
    Line("\\;- PageControl " + name + ".");
  }

  void TabSheet(const QYSYC* s) {
    const auto& t = *static_cast<const TQYTbsh*>(s->vix->vis.dat);
    Props head(false);
    head.Str("Caption", LView(t.cap));
    if (t.hdr.uvs) head.Bool("TabVisible", false);
    Line("+ " + std::string(NameQYSYC(s)) + "<TWTabSheet>;" + head.Text());
    ++level_;
    Comment(s->vix);
    FontBlock(s->vix);
    Line(Props().Int("PageIndex", t.pgi));
    Line("Элементы."_w);
    // Members keep their coordinates, which already count from the sheet. A bevel that frames only
    // an edit is passed over; the edit has the same frame and appears by itself. Members of a
    // group have the group as their frame by now, so Container writes them.
    for (const QYSYC* c = list_.fir; c; c = c->nxt)
      if (FrameOf(c) == s && Visual(c) && !IsBeveledQYSYC(c)) Member(c, nullptr);
    Line("\\;");
    --level_;
  }

  // A group bevel as a panel of its members; positions inside it are its own.
  void Container(const QYSYC* b, const TQYAset* box) {
    const TQYAset& a = *AsetQYWOS(b->vix);
    Line("+ " + std::string(NameQYSYC(b)) + "<" + ClassName(b) + ">;" + InFrame(b));
    ++level_;
    Line(Place(a, box));
    std::string over;
    // The members have b as their frame by now, so what still shares b's frame and overlaps it is
    // a neighbour, not content. Those names go into TopControls, joined by commas.
    for (const QYSYC* c = list_.fir; c; c = c->nxt) {
      if (c == b || FrameOf(c) != FrameOf(b) || !Visual(c) || !OverlapQYSYC(b, c)) continue;
      FosLog(".. over. " + std::string(NameQYSYC(b)) + " перекрывает "_w + std::string(NameQYSYC(c)));
      over += (over.empty() ? "" : ",") + std::string(NameQYSYC(c));
    }
    if (!over.empty()) Line(Props().Str("TopControls", over));
    Line("Элементы."_w);
    for (const QYSYM* y = EnclosureOf(b)->fir; y; y = y->nxt) {
      const QYSYC* c = HandedQYSYC(y->syc);
      if (!Visual(c)) continue;
      Member(c, &a);
      CheckComment(c, a);
    }
    Line("\\;");
    --level_;
  }

  // A plain member gets name, class and place only, as Control has written the rest. Page controls
  // and groups recurse with the same box, so nested frames are written where they belong; a tab
  // sheet is valid only under a page control and is reported.
  void Member(const QYSYC* c, const TQYAset* box) {
    const int k = KindQYSYC(c);
    if (k == TVFINTPageControl && AsetQYWOS(c->vix)) PageControl(c, box);
    else if (IsGroupQYSYC(c)) Container(c, box);
    else if (k == TVFINTTabSheet) Line(std::string(NameQYSYC(c)) + ";- TabSheet-error.");
    else if (const TQYAset* a = AsetQYWOS(c->vix))
      Line("+ " + std::string(NameQYSYC(c)) + "<" + ClassName(c) + ">; " + Place(*a, box).Text() + "\\;");
  }

  // The label of a visible member that the container would cut off is written
  // after the container as a text of its own.
  void CheckComment(const QYSYC* c, const TQYAset& box) {
    const TQYAset* a = AsetQYWOS(c->vix);
    const QYWOS* k = c->vix->kom;
    if (!a || a->uvs || !k || k->vis.typ != mvcComm || !k->vis.dat) return;
    const auto& l = *static_cast<const TQYComm*>(k->vis.dat);
    // A label left of or above the box would get a negative position inside it: box.lef 100 and
    // l.lef 90 give -10. Right and bottom are not looked at.
    if (l.lef - box.lef >= 0 && l.top - box.top >= 0) return;
    FosLog("!! Comment. Форма ["_w + path_ + "]: элемент ["_w + std::string(NameQYSYC(c)) + "]");
    // Held until the outermost frame is closed, because the label is written at form level.
    outside_.push_back(c);
  }

  void OutsideComments() {
    for (const QYSYC* c : outside_) {
      const QYWOS* k = c->vix->kom;
      const auto& l = *static_cast<const TQYComm*>(k->vis.dat);
      Line("+ " + std::string(NameQYSYC(c)) + "Comment<TWText>;" + Props(false).Str("Caption", LView(l.cap)).Text());
      ++level_;
      Line(Props().Int("Left", l.lef).Int("Top", l.top).Int("Width", l.wid).Int("Height", l.hig));
      FontBlock(k);
      Line("\\;");
      --level_;
    }
    // Without this the labels would come again after the next frame.
    outside_.clear();
  }

  void StatusBar() {
    Raw("");
    Line("+ FStatusBar<TWStatusBar>;");
    ++level_;
    Line("+ Panel<TWStatusPanel>;" + Props(false).Str("Name", "Counter").Int("Width", 80).Str("Text", "counter ...").Text() + "\\;");
    Line("+ Panel<TWStatusPanel>;" + Props(false).Str("Name", "Search").Int("Width", 60).Str("Text", "search ...").Text() + "\\;");
    Line("\\;");
    --level_;
  }

  QYSYL& list_;
  QYFRE* m_;
  std::int32_t menus_;
  std::int32_t level_ = 0;
  std::string out_;
  std::vector<RegFont> fonts_;
  std::string path_;
  std::vector<const QYSYC*> outside_;
};

}  // namespace

// Hands back the old settings so that a caller can restore them. They are global, so a change
// applies to whichever Run comes next.
FosEnv SetFosEnv(const FosEnv& env) {
  const FosEnv old = gEnv;
  gEnv = env;
  return old;
}

const FosEnv& GetFosEnv() { return gEnv; }

// menus affects only the ClientHeight line. The list is changed: the enclosures and group frames
// found by the analysis stay in it.
void FosQYSYL(QYSYL& list, QYFRE* m, std::int32_t menus) { Writer(list, m, menus).Run(); }

// Replaces text with the font that Run declares at the top of a module, spelled out so that it
// does not depend on that declaration.
void FosFontLine(std::string& text) {
  text = "+ Font<TWFont>; Name=" + WyxQuoted(kFosFontName) + "; Size=" + std::to_string(kFosFontSize) + ";\\;";
}

void FosGridFont(std::int32_t kind, std::string& text) {
  static constexpr std::string_view kNames[] = {"FontHead", "FontSimp", "FontSimpCursor"};
  static constexpr std::uint32_t kBack[] = {kFosHeadBack, kFosLineBack, kFosCursorBack};
  // Must precede the table lookups: 7 or -1 becomes 1 and gives the FontSimp line with
  // kFosLineBack.
  if (kind < 0 || kind > 2) kind = 1;
  Props p(false);
  p.Str("Name", kFosFontName).Int("Size", kFosFontSize);
  if (kind == 0) p.Add("Style", "[fsBold]");
  if (kind == 2) p.Col("Color", kFosCursorColor);
  p.Col("BackgroundColor", kBack[kind]);
  text = "+ " + std::string(kNames[kind]) + "<TBFont>;" + p.Text() + "\\;";
}
