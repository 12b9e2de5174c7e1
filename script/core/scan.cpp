// The structural scanner (see scan.h).
//
// One pass from left to right, driven by single characters and pairs. The state
// of the pass lives in a Scanner object; the statement start is the module's scp.
// Statement texts that a comment interrupted wait in the module's body buffer;
// the node builders put the buffer in front of the rest.
#include "script/core/scan.h"

#include <algorithm>
#include <cassert>
#include <cstring>
#include <vector>
#include <string>
#include <string_view>
#include <unordered_map>

#include "foundation/cp1251.h"
#include "foundation/shortstr.h"
#include "foundation/sysinfo.h"
#include "script/core/macros.h"
#include "script/core/names.h"
#include "script/core/program.h"
#include "script/core/wyxlog.h"

namespace {

constexpr char kTypMark = '\x92';   // type, enumeration and procedure-type declarations
constexpr char kDirect = '\x94';    // direct text between two of these
constexpr char kPublic = '\x95';    // a public direct statement
constexpr char kUnder = '\x96';     // stands for "_" in names

bool IsLetter(char c) {
  const auto u = static_cast<unsigned char>(c);
  return (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || u >= 0xC0 || u == 0xA8 || u == 0xB8;
}
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsIdent(char c) { return IsLetter(c) || IsDigit(c) || c == '_'; }
bool IsBlankEol(char c) { return c == ' ' || c == '\r' || c == '\n'; }

std::string Cut(std::string_view s) { return std::string(s.substr(0, ShortStr::kMax)); }

constexpr std::int32_t kPullFirst = 64;  // the first step the scan pulls after an expansion

std::string TooManyExpansions() { return "ERROR: слишком много раскрытий макросов ..."_w; }

// The scanner's two-line report: where (module, line, text), then what.
void ReportScan(const QYFRE* m, std::int32_t line, std::string_view text, const std::string& msg) {
  LogWyxRaw("[" + std::string(PView(m->nam)) + "] " + StrInt(line) + ":" + Cut(text));
  LogWyxRaw("   " + msg);
}

// Cuts a module's text into statement nodes.
class Scanner {
 public:
  explicit Scanner(QYFRE* m) : m_(m), filled_(m->ztx) {}
  bool Run();
  bool Scan();

 private:
  // The text lies in its buffer in two parts: the scanned part and a little
  // beyond, up to filled_, in place at the front; the rest (ztx - filled_ bytes)
  // at the buffer's end. An expansion goes just ahead of the rest, so a call
  // costs its own length, not that of the text after it. Reading past filled_
  // pulls the text up to there across the gap.
  char& T(std::int32_t i) {
    if (i >= filled_) [[unlikely]] Pull(i + 1);
    return m_->tex[i];
  }
  char* Rest() { return m_->tex + m_->zbx - (m_->ztx - filled_); }
  [[gnu::noinline]] void Pull(std::int32_t to);  // kept out of the per-character path
  void Push(std::int32_t from);
  void MakeRoom(std::int64_t size, std::int32_t from, std::int32_t after);
  std::int32_t& st() { return m_->scp; }
  bool Next(std::int32_t k, char c) { return i_ + k < m_->ztx && T(i_ + k) == c; }
  // The written text's line feeds the scan has counted, with those of the
  // calls whose inserted text ends at or before k (at i: the line feeds
  // before i), and the line of i.
  std::int32_t LinesAt(std::int32_t k) const { return lines_ + (expEnd_ >= 0 && k >= expEnd_ ? expLines_ : 0); }
  std::int32_t Lines() const { return LinesAt(i_); }
  std::int32_t Line() const { return Lines() + 1; }
  std::string_view Text(std::int32_t from, std::int32_t to) {
    if (to > filled_) [[unlikely]] Pull(to);
    return {m_->tex + from, static_cast<std::size_t>(to - from)};
  }
  // The statement so far: pending pieces, then the text from its start to i.
  std::string Statement(std::int32_t to);
  bool Marked();

  void Report(const std::string& msg);
  std::string_view ReportedText();
  void Fail(const std::string& msg, bool skipEnd = false);
  // The same error for a module of a program: its error text gets the entry too.
  void FailPrg(const std::string& msg, std::string_view prgText, bool skipEnd = false);
  void Prg(std::string_view text);
  void NewLine() {
    if (i_ >= expEnd_) {
      if (expEnd_ >= 0) Leave();
      ++lines_;
    }
    lineStart_ = i_ + 1;
  }
  void EndAt(std::int32_t pos) {
    st() = pos;
    open_ = false;
    starred_ = false;
    mcs_ = -1;  // a member call never spans two statements
    if (m_->exb < 0 && !stop_) Spend(0);  // the statement's node blocks spent the budget
  }
  bool Deep();
  QYOPR* Made(QYOPR* node, std::string_view refused);

  void Step(char c);
  void StepText(char c);
  bool EndsSection();
  void SectionLine();
  void Semicolon();
  void Else();
  void Bang();
  void Query();
  void Arrow();
  void ProcAt();
  void MacroAt();
  void MacroDef(char c);
  void MacroName();
  bool DefMacParams(std::string_view list);
  bool LoadMacModule(PSTR name);
  void StoreMacBody();
  void Track(char c);
  bool ReadCall(QYMAC* mac, std::int32_t& end, std::int32_t& lines);
  bool ExpandMacro(QYMAC* mac, std::int32_t from, std::int32_t end, std::int32_t lines);
  void DirectEnd();

  std::int32_t Trail(const char* text, std::int32_t len);
  bool CloseRun(const char* text, std::int32_t from, std::int32_t len, std::int32_t base);
  std::int32_t CloseSlashes(const char* text, std::int32_t len, std::int32_t base);
  bool PlainStatement(std::int32_t to);
  std::int32_t Indent();
  void Layout(QYOWN* node, const char* text, std::int32_t k, std::int32_t base, bool first);

  void MemberOpen();
  std::int32_t BracketName();
  void MemberClose();
  bool Expand(const std::string& name, std::string_view inner);
  QYOPR* Smp(std::string_view text);
  bool TooLong(std::string_view text);  // fails the scan; false
  bool Braced(std::int32_t to);
  bool BracedList(std::string_view text, std::string_view tail, bool top);
  void ChkModHeader(QYOPR* node);
  void Defines(std::string_view list, std::string_view& rest);

  QYFRE* m_;
  std::int32_t filled_;  // the text before it is in place at the buffer's front
  std::int32_t i_ = 0;
  bool open_ = false, quote_ = false, apos_ = false, lineCmt_ = false, direct_ = false;
  bool starred_ = false, raw_ = false, ok_ = true, stop_ = false, skipEnd_ = false;
  std::int32_t lines_ = 0, lineStart_ = 0, quoteLine_ = 0, cdepth_ = 0, pdepth_ = 0;
  std::int32_t mcs_ = -1, mcp_ = -1;  // member call: name start, its "("
  // Text macros: definition mode, its header state and record; identifier start.
  bool macDef_ = false, macHdr_ = false, macNamed_ = false, normal_ = false;
  QYMAC* mac_ = nullptr;
  std::int32_t macOpen_ = -1;  // the "(" of the definition header
  std::int32_t ids_ = -1;
  // The inserted text the scan is in, or last was in, ends at expEnd_ (-1:
  // none since the last line feed of written text). Its line feeds are not
  // counted; the written text's line feeds that its calls replaced (expLines_)
  // count once the scan is past it, so every line number and laq are those of
  // the written text. Nothing is checked per character: the first line feed
  // past it, or the next expansion, leaves it (Leave).
  std::int32_t expEnd_ = -1, expLines_ = 0;
  std::int32_t pull_ = kPullFirst;  // the next pull's step (see Pull)
  std::int32_t crAt_ = -1;  // the last CR of normal text (see EndsSection)
  // The last "[" of the text, and where the identifier before it begins
  // (bracketName_, found for the "[" at bracketNameOf_; see BracketName).
  std::int32_t bracket_ = -1, bracketNameOf_ = -1, bracketName_ = -1;
  // The line whose leading blanks were counted last, and their number (see Indent).
  std::int32_t indentOf_ = -1, indent_ = 0;
  void Leave();
  bool Spend(std::int64_t n);
  void CheckGap() const;
};

// Bounds of macro expansion: inserted text is scanned like the rest, so the
// calls in it expand in their turn, and a macro that calls itself would expand
// without end: every expansion pays the load's expansion budget
// (SpendExpansion) one unit, one for each line item of the body and one for
// each byte inserted, and the scan stops when it is spent. The text after a
// call is not moved by it (see T), so the work of a scan stays in proportion
// to the text plus what the budget lets it insert.

std::string Scanner::Statement(std::int32_t to) {
  std::string s;
  if (m_->zbo > 0) s.assign(m_->bop, static_cast<std::size_t>(m_->zbo));
  if (st() >= 0 && to > st()) s.append(Text(st(), to));
  return s;
}

// The statement begins with the declaration marker (in the buffer when pieces wait).
bool Scanner::Marked() {
  if (m_->zbo > 0) return m_->bop[0] == kTypMark;
  return st() >= 0 && st() < m_->ztx && T(st()) == kTypMark;
}

// The current line up to the position the scan has reached.
std::string_view Scanner::ReportedText() {
  const std::int32_t end = std::min(i_ + 1, m_->ztx);
  return Text(std::min(lineStart_, end), end);
}

void Scanner::Report(const std::string& msg) { ReportScan(m_, Line(), ReportedText(), msg); }

void Scanner::Fail(const std::string& msg, bool skipEnd) {
  Report(msg);
  ok_ = false;
  stop_ = true;
  skipEnd_ = skipEnd;
}

void Scanner::Prg(std::string_view text) {
  if (m_->prg) ErrModPRG(m_->prg, m_, Line(), text);
}

void Scanner::FailPrg(const std::string& msg, std::string_view prgText, bool skipEnd) {
  Fail(msg, skipEnd);
  Prg(prgText);
}

bool Scanner::Deep() {
  if (!m_->cur || m_->cur->uro + 1 < kWyxMaxNest) return false;
  Fail("ERROR: слишком глубокая вложенность блоков ..."_w);
  return true;
}

// Finishes a block opener: the node's line and star, the statement start after i.
QYOPR* Scanner::Made(QYOPR* node, std::string_view refused) {
  if (!node) {
    Fail(std::string(refused));
    return nullptr;
  }
  node->inl = Line();
  if (starred_) Incl(node->ste, oprZVZ);
  EndAt(i_ + 1);
  return node;
}

bool Scanner::Run() {
  std::int64_t clock = QPCNow();
  const bool ok = Scan();
  if (m_->prg) {
    m_->prg->cntLines += m_->laq;
    m_->prg->zcuScanWyx += QPCElapsedNs(clock);
    ++m_->prg->cntScanWyx;
  }
  return ok;
}

bool Scanner::Scan() {
  const std::string_view all(m_->tex, static_cast<std::size_t>(m_->ztx));
  if (all.size() > 2 && all.substr(0, 2) == "\xFF\xFE") {
    FailPrg("текст в UNICODE не обрабатывается"_w, "текст в UNICODE не обрабатывается"_w, true);
  } else if (all.starts_with("\xEF\xBB\xBF")) {  // the mark alone too: the text is not in the code page
    FailPrg("текст в UTF-8 не обрабатывается"_w, "текст в UTF-8 не обрабатывается"_w, true);
  }
  m_->laq = 0;
  if (stop_) return false;
  if (m_->ztx == 0) return true;
  if (m_->prg && InSet(m_->prg->fpr, fprExpWeb)) {
    Excl(m_->frc, frcExportTblSelf);
    m_->ExportTblFir = m_->prg->ExportTblFir;
    m_->ExportTblLst = m_->prg->ExportTblLst;
  }
  st() = -1;
  for (i_ = 0; i_ < m_->ztx && !stop_; ++i_) Step(T(i_));
  Pull(m_->ztx);  // the text whole again, as the parser reads it
  if (!skipEnd_) {
    if (cdepth_ > 0) {
      FailPrg("ERROR: незакрытый комментарий ..."_w, "незакрытый комментарий"_w);
    } else if (quote_) {
      const std::string n = StrInt(quoteLine_ + 1);
      FailPrg("ERROR: незакрытая строка (начало на строчке "_w + n + ") ...",
              std::string("незакрытая строка (начало на строчке "_w) + n + ")");
    } else if (direct_) {
      FailPrg("ERROR: незакрытое объявление непосредственно транслируемого текста ..."_w,
              "незакрытое объявление непосредственно транслируемого текста"_w);
    } else if (m_->cur) {
      FailPrg("ERROR: не хватает закрывашек ..."_w, "не хватает закрывашек"_w);
    } else if (macDef_) {
      Fail(macHdr_ ? std::string("ERROR: макрос не закрыт ..."_w) : std::string("ERROR: некорректный заголовок макроса ..."_w));
    }
  }
  m_->laq += Lines();
  return ok_;
}

void Scanner::Step(char c) {
  if (c == '[') bracket_ = i_;  // in any part of the text, as a member call's name reads it
  normal_ = false;
  StepText(c);
  if (!normal_) ids_ = -1;  // an identifier runs through normal text only
}

void Scanner::StepText(char c) {
  if (c == '"' && cdepth_ == 0 && !direct_) {
    quote_ = !quote_;
    if (quote_) quoteLine_ = Lines();
  }
  if (quote_) {
    if (!open_) st() = i_, open_ = true;
    if (c == '\n') NewLine();
    return;
  }
  if (c == '\'' && InSet(m_->frc, frcAPOS) && cdepth_ == 0 && !direct_) apos_ = !apos_;
  if (apos_) {
    if (!open_) st() = i_, open_ = true;
    return;
  }
  if (cdepth_ > 0) {
    if (c == '\n') NewLine();
    else if (c == '{') ++cdepth_;
    else if (c == '}' && --cdepth_ == 0) st() = i_ + 1;
    return;
  }
  if (macDef_) {
    MacroDef(c);
    return;
  }
  if (lineCmt_) {
    if (c == '\n') {
      NewLine();
      lineCmt_ = false;
      EndAt(i_ + 1);
    }
    return;
  }
  if (c == kDirect) {
    direct_ = !direct_;
    if (direct_) {
      st() = i_ + 1;
      open_ = false;
    } else {
      DirectEnd();
    }
    return;
  }
  if (direct_) {
    if (c == '\n') NewLine();
    return;
  }
  if (c == '\t' || c == '\x90' || c == '\x93' || c == '\x9A') c = T(i_) = ' ';
  if (!open_ && !raw_ && !IsBlankEol(c)) {
    st() = i_;
    open_ = c != '{';
  }
  switch (c) {
    case '\n':
      NewLine();
      if (!raw_) T(i_) = ' ';
      break;
    case '\r': {
      if (EndsSection()) SectionLine();
      else if (!raw_) T(i_) = ' ';
      break;
    }
    case '*':
      if (i_ == st()) {
        starred_ = true;
        st() = i_ + 1;
        open_ = false;
      }
      break;
    case '/':
      if (i_ == st() && Next(1, '/')) {
        lineCmt_ = true;
        open_ = false;
      }
      break;
    case '{':
      if (i_ > st() && T(i_ - 1) == '.') {
        m_->ste = 7;
      } else {
        ++cdepth_;
        if (open_ && i_ > st()) AddBodyBuf(m_, m_->tex + st(), i_ - st());
      }
      break;
    case '(':
      if (pdepth_ >= kWyxMaxParen) {
        Fail("ERROR: слишком глубокая вложенность скобок ..."_w);
        break;
      }
      if (pdepth_++ == 0) MemberOpen();
      break;
    case ')':
      if (--pdepth_ < 0) FailPrg("ERROR: избыток круглых скобок"_w, "избыток круглых скобок"_w);
      else if (pdepth_ == 0 && mcs_ >= 0) MemberClose();
      break;
    case ';': Semicolon(); break;
    case '|': Else(); break;
    case '!': Bang(); break;
    case '?': Query(); break;
    case '>': if (i_ > st() && T(i_ - 1) == '-') Arrow(); break;
    case '+':
      if (i_ == st() && Next(1, ' ') && !Deep()) {
        if (Made(OpenWTH(m_), "ERROR: не вложить with-оператор ..."_w)) m_->ste = 4;
      }
      break;
    case '@':
      if (i_ == lineStart_) MacroAt();
      else if (i_ > st() && T(i_ - 1) == ' ') ProcAt();
      break;
    default:
      break;
  }
  if (!stop_ && !macDef_) {
    normal_ = true;
    Track(c);
  }
}

// ----- text macros -----

// An at sign in column 0: a definition begins; the statement start stays where
// it is, so a statement still open becomes part of the name (and fails its check).
void Scanner::MacroAt() {
  macDef_ = true;
  macHdr_ = macNamed_ = false;
  mac_ = nullptr;
  macOpen_ = -1;
  open_ = true;
}

void Scanner::MacroDef(char c) {
  if (c == '\n') NewLine();
  if (!macHdr_) {
    if (!macNamed_ && c == '(') {
      macOpen_ = i_;
      MacroName();
    } else if (c == ')') {
      if (!macNamed_) {  // a ")" before the name's "(": an incorrect header
        ok_ = false;
        stop_ = true;
      } else if (DefMacParams(Text(macOpen_ + 1, i_))) {
        macHdr_ = true;
        st() = i_ + 1;
      } else {
        ok_ = false;
        stop_ = true;
      }
    }
    return;
  }
  if (c != '@') return;
  if (Next(1, '@')) {  // "@@": a blank and an at sign in the body
    T(i_) = ' ';
    ++i_;
    return;
  }
  StoreMacBody();
}

void Scanner::MacroName() {
  std::int32_t from = st();
  if (from < i_ && T(from) == '@') ++from;
  const std::string_view name = Text(from, i_);
  macNamed_ = true;
  if (name.empty() || !CheckNam(name.data(), static_cast<std::int32_t>(name.size()))) {
    Fail("Error: имя макроса ["_w + Cut(name) + "] не является ID"_w);
    return;
  }
  PSTR pooled = BslText(m_, name.data(), static_cast<std::int32_t>(name.size()));
  mac_ = InSet(m_->frc, frcMACU) ? nullptr : FindMacRec(m_, pooled);
  if (mac_) {
    ClearMacRec(mac_);
  } else {
    mac_ = AddMacFRE(m_, pooled);
    mac_->lop = m_->lst;
    // The placeholder keeps the definition's place in the top-level list; it has
    // no owner there, so the tree stays consistent.
    QYOPR* hold = NewOPR(m_, oprMAC);
    hold->pam = m_;
    hold->prvO = m_->lst;
    if (m_->lst) m_->lst->nxtO = hold;
    else m_->fir = hold;
    m_->lst = hold;
  }
  st() = i_ + 1;
}

bool Scanner::DefMacParams(std::string_view list) {
  if (!mac_) return false;
  if (UpStr(PView(mac_->nam)) == "INCLUDE") {
    if (!m_->prg) {
      Fail("Error: макрос include нельзя использовать вне проекта"_w);
      return false;
    }
    if (list.empty()) {
      Fail("Error: макрос include без параметров"_w);
      return false;
    }
    if (!CheckNam(list.data(), static_cast<std::int32_t>(list.size()))) {
      Fail("Error: параметр макроса ["_w + Cut(list) + "] не является ID"_w);
      return false;
    }
    return LoadMacModule(PrgText(m_->prg, list.data(), static_cast<std::int32_t>(list.size())));
  }
  if (list.empty()) return true;
  bool ok = true;
  std::size_t from = 0;
  for (std::size_t k = 0; k <= list.size(); ++k) {
    if (k < list.size() && list[k] != ',') continue;
    const std::string_view part = list.substr(from, k - from);
    from = k + 1;
    PSTR name = BslText(m_, part.data(), static_cast<std::int32_t>(part.size()));
    if (name) AddMacPar(m_, mac_, name);
    if (!name || !CheckNam(part.data(), static_cast<std::int32_t>(part.size()))) {
      Report("Error: параметр макроса ["_w + Cut(part) + "] не является ID"_w);
      ok = false;
    }
  }
  return ok;
}

bool Scanner::LoadMacModule(PSTR name) {
  QYPRG* p = m_->prg;
  QYMPA* par = AddMacPar(m_, mac_, name);
  auto* up = const_cast<std::uint8_t*>(name) + 1;
  for (int k = 0; k < name[0]; ++k) up[k] = static_cast<std::uint8_t>(UpChar(static_cast<char>(up[k])));
  QYUSM* e = GetMucPRG(p, name);
  if (!e->sre) {
    QYFRE* mm = NewQYFRE(PView(name), {});
    mm->prg = p;
    e->sre = mm;
    const PSTR nmc = p->nmc, nmd = p->nmd;
    p->nmc = e->nam;
    const std::string path = ModSrcFRE(mm);
    p->nmc = nmc;
    p->nmd = nmd;
    if (path.empty()) {
      p->aer += "          \r\n" + std::string("Не найден исходник модуля ["_w) + std::string(PView(name)) +
                "] с макросами"_w;
      return false;
    }
    mm->srw = BslStr(mm, path);
    if (!LoadText(mm)) {
      Fail("ERROR: ошибки загрузки текста модуля макросов ["_w + path + "]");
      return false;
    }
    if (!ScanWyx(mm)) {
      Fail("ERROR: ошибки сканирования текста модуля макросов ["_w + path + "]");
      return false;
    }
  }
  par->mdl = e->sre;
  if (e->sre != m_) CopyMacFRE(m_, e->sre);  // a macro module that includes itself has them already
  return true;
}

// Cuts the body into text lines (at line feeds) and references to parameters.
void Scanner::StoreMacBody() {
  const std::string_view body = Text(std::min(st(), i_), i_);
  std::size_t from = 0;
  auto text = [&](std::size_t to) {
    for (std::size_t k = from; k < to; k += ShortStr::kMax) {  // pooled lines are short strings
      const std::size_t n = std::min(ShortStr::kMax, to - k);
      AddMacLine(m_, mac_, BslText(m_, body.data() + k, static_cast<std::int32_t>(n)));
    }
    from = to;
  };
  // The parameters by name (the first of a name wins) with their numbers.
  std::unordered_map<std::string_view, std::pair<QYMPA*, std::int32_t>> pars;
  std::int32_t count = 0;
  for (QYMPA* p = mac_ ? mac_->frp : nullptr; p; p = p->nxt) pars.emplace(PView(p->nam), std::pair{p, ++count});
  for (std::size_t k = 0; mac_ && k < body.size();) {
    if (body[k] == '\n') {
      text(k + 1);
      ++k;
      continue;
    }
    if (!IsIdent(body[k])) {
      ++k;
      continue;
    }
    std::size_t e = k;
    while (e < body.size() && IsIdent(body[e])) ++e;
    const std::string_view id = body.substr(k, e - k);
    if (const auto p = pars.find(id); p != pars.end()) {
      text(k);
      QYMLN* ref = AddMacLine(m_, mac_, p->second.first->nam);
      ref->par = p->second.first;
      ref->wrd = p->second.second;
      if (e < body.size() && body[e] == '\xB6') ++e;  // joins the argument to what follows
      from = e;
    }
    k = e;
  }
  if (mac_) {
    text(body.size());
    if (UpStr(PView(mac_->nam)) == "INCLUDE") DropMacRec(m_, mac_);  // any case, as it was recognised
  }
  macDef_ = false;
  mac_ = nullptr;
  EndAt(i_ + 1);
}

// Pays n units of the load's budget; the scan stops once it is spent.
bool Scanner::Spend(std::int64_t n) {
  if (SpendExpansion(m_, n, Line(), ReportedText())) return true;
  ok_ = false;
  stop_ = true;
  return false;
}

// The scan is past the inserted text: its calls' line feeds are counted.
void Scanner::Leave() {
  lines_ += expLines_;
  expLines_ = 0;
  expEnd_ = -1;
}

void Scanner::Track(char c) {
  if (IsIdent(c)) {
    if (ids_ < 0) ids_ = i_;
    return;
  }
  const std::int32_t from = ids_;
  ids_ = -1;
  if (c != '(' || from < 0 || !m_->fim) return;
  QYMAC* mac = FindMacRec(m_, Text(from, i_));
  if (!mac) return;
  std::int32_t end = 0, lines = 0;
  if (ReadCall(mac, end, lines)) ExpandMacro(mac, from, end, lines);
}

// Reads the arguments of a call whose "(" is at i; end receives the ")" and
// lines the line feeds of the call that stand in written text.
bool Scanner::ReadCall(QYMAC* mac, std::int32_t& end, std::int32_t& lines) {
  ++mac->cal;  // arguments of earlier calls no longer count
  QYMPA* next = mac->frp;
  auto store = [&](std::int32_t from, std::int32_t to) {
    if (!next) {
      Fail("ERROR: лишний фактический параметр макроса "_w + Cut(PView(mac->nam)));
      return false;
    }
    next->ofs = from;
    next->len = to - from;
    next->cal = mac->cal;
    next = next->nxt;
    return true;
  };
  std::int32_t depth = 1, from = i_ + 1, lastLf = -1;
  for (std::int32_t k = i_ + 1; k < m_->ztx; ++k) {
    const char c = T(k);
    if (c == '\n') {
      lastLf = k;
      if (k >= expEnd_) ++lines;
    }
    if (c == '"') {
      quote_ = !quote_;
      if (quote_) quoteLine_ = LinesAt(k) + lines;
    }
    if (quote_) continue;
    if (c == '(') {
      ++depth;
    } else if (c == ')' && --depth == 0) {
      --pdepth_;  // the call's "(" was counted
      end = k;
      return k == from || store(from, k);
    } else if (c == ',' && depth == 1) {
      if (k > 0 && T(k - 1) == '\\') {
        T(k - 1) = ' ';
        continue;
      }
      if (!store(from, k)) return false;
      from = k + 1;
    }
  }
  // The text ends in the call: the scan stands at its end, on its last line.
  i_ = m_->ztx;
  lines_ += lines;
  if (lastLf >= 0) lineStart_ = lastLf + 1;
  if (!quote_) Fail("ERROR: макрос не закрыт ..."_w);
  else ok_ = false;  // the end check reports the open quote
  return false;
}

// Replaces the call [from, end] by the macro's body with the arguments put in.
bool Scanner::ExpandMacro(QYMAC* mac, std::int32_t from, std::int32_t end, std::int32_t lines) {
  std::int64_t clock = QPCNow();
  // The size of the expansion is known from the body's pieces before any is
  // copied, so that a refused expansion costs nothing in proportion to it.
  auto arg = [&](const QYMLN* l) -> const QYMPA* {
    const QYMPA* p = l->par;
    return p && p->cal == mac->cal && p->len > 0 ? p : nullptr;
  };
  std::int64_t made = 0, items = 0;
  for (const QYMLN* l = mac->frl; l; l = l->nxt, ++items) {
    if (!l->par) made += static_cast<std::int64_t>(PView(l->txt).size());
    else if (const QYMPA* p = arg(l)) made += p->len;
  }
  const std::int32_t cut = end + 1 - from;
  const std::int64_t size = static_cast<std::int64_t>(m_->ztx) - cut + made;
  if (size > kWyxTextMax) {
    Fail("ERROR: текст модуля после раскрытия макроса больше 16 МБ ..."_w);
    return false;
  }
  const std::int32_t after = m_->ztx - end - 1;  // the text after the call
  if (!Spend(1 + items + made)) return false;
  // The macro's own buffer keeps the expansion, grown in steps of 8 bytes.
  const auto n = static_cast<std::int32_t>(made);
  if (n > mac->siz) {
    if (mac->txt) FreeMemMac(mac->txt, static_cast<std::size_t>(mac->siz));
    mac->siz = (n + 7) / 8 * 8;
    mac->txt = static_cast<char*>(GetMemMac(static_cast<std::size_t>(mac->siz)));
  }
  char* out = mac->txt;
  bool inQuotes = false;
  for (const QYMLN* l = mac->frl; l; l = l->nxt) {
    if (!l->par) {
      const std::string_view piece = PView(l->txt);
      for (char c : piece) inQuotes ^= c == '"';
      out = std::copy(piece.begin(), piece.end(), out);
    } else if (const QYMPA* p = arg(l)) {
      const char* a = m_->tex + p->ofs;
      out = inQuotes ? std::replace_copy(a, a + p->len, out, '"', '\'') : std::copy(a, a + p->len, out);
    }
  }
  // The call's text goes, the expansion is put just ahead of the rest. The
  // text before the call stays, and so does what the scan remembers of it: the
  // last CR (EndsSection), the last "[" and the name before it (BracketName),
  // a line's leading blanks (Indent, counted at a closing backslash the call
  // follows).
  assert(crAt_ < from && bracket_ < from && indentOf_ + indent_ < from);
  Push(end + 1);
  filled_ = from;
  if (size > m_->zbx) MakeRoom(size, from, after);
  if (n) std::memcpy(m_->tex + m_->zbx - after - n, mac->txt, static_cast<std::size_t>(n));
  // The inserted text the scan is in: it ends with the new expansion when the
  // call's ")" stood in written text, else it moves with the text after the call.
  if (expEnd_ >= 0 && from >= expEnd_) Leave();
  expEnd_ = end >= expEnd_ ? from + n : expEnd_ + n - cut;
  expLines_ += lines;
  pull_ = kPullFirst;
  m_->ztx = static_cast<std::int32_t>(size);
  CheckGap();
  if (m_->prg) {
    m_->prg->zcuMacroT += QPCElapsedNs(clock);
    ++m_->prg->cntMacroT;
  }
  if (st() >= from) open_ = false;
  i_ = from - 1;
  return true;
}

// The gap's bounds, checked wherever it changes (in the tests' builds): the
// front part is no longer than the text, the text fits its buffer (so the rest
// starts at or after the front part's end), and the inserted text the scan is
// in ends within the text.
void Scanner::CheckGap() const {
  assert(0 <= filled_ && filled_ <= m_->ztx && m_->ztx <= m_->zbx);
  assert(expEnd_ >= -1 && expEnd_ <= m_->ztx);
}

// Brings the text up to `to` at least to the buffer's front, in steps that
// double from one expansion to the next: the bytes pulled ahead of the scan,
// which the next expansion gives back, stay within those the scan reads, and a
// long text after an expansion comes across in a few moves, not one a byte.
void Scanner::Pull(std::int32_t to) {
  assert(filled_ <= to && to <= m_->ztx);
  to = static_cast<std::int32_t>(std::min<std::int64_t>(m_->ztx, std::max<std::int64_t>(to, std::int64_t{filled_} + pull_)));
  pull_ = std::min(2 * pull_, kWyxTextMax);
  const char* rest = Rest();
  char* at = m_->tex + filled_;
  if (rest != at) std::memmove(at, rest, static_cast<std::size_t>(to - filled_));
  filled_ = to;
  CheckGap();
}

// Gives the text from `from` on back to the rest at the buffer's end.
void Scanner::Push(std::int32_t from) {
  assert(0 <= from && from <= filled_);
  const std::int32_t n = filled_ - from;
  char* at = Rest() - n;
  if (at != m_->tex + from) std::memmove(at, m_->tex + from, static_cast<std::size_t>(n));
  filled_ = from;
  CheckGap();
}

// A larger buffer for a text of size bytes: the front part (from bytes) and
// the rest (after bytes) keep their ends. The buffer at least doubles, so that
// a text grown by many expansions is copied a bounded number of times.
void Scanner::MakeRoom(std::int64_t size, std::int32_t from, std::int32_t after) {
  const auto cap = static_cast<std::int32_t>(
      TextCapacity(std::min<std::int64_t>(std::max<std::int64_t>(size, std::int64_t{2} * m_->zbx), kWyxTextMax)));
  auto* text = static_cast<char*>(GetMemTex(static_cast<std::size_t>(cap)));
  std::memcpy(text, m_->tex, static_cast<std::size_t>(from));
  std::memcpy(text + cap - after, m_->tex + m_->zbx - after, static_cast<std::size_t>(after));
  RebaseFRE(m_, text);
  DropTextFRE(m_);
  m_->tex = text;
  m_->zbx = cap;
  ++m_->txm;
  assert(size <= cap);
}

void Scanner::DirectEnd() {
  const std::int32_t n = i_ - st();
  QYOPR* node = OpenSMP(m_, n);
  if (!node) {
    Fail("ERROR: не вложить оператор ["_w + Cut(Text(st(), i_)) + "] ...");
    return;
  }
  node->typ = oprDIR;
  node->inl = Line();
  EndAt(i_ + 1);
}

// The CR at i ends a section line: the open statement's last character before
// it that is not a blank or a line break is ".". The look back ends at the
// previous CR, so a run of line breaks is read once: when only blanks and line
// breaks stand between the two, this CR's answer is that one's, and that one
// made no section line (one would have ended the statement there).
bool Scanner::EndsSection() {
  const std::int32_t low = std::max({st(), crAt_ + 1, 0});
  crAt_ = i_;
  std::int32_t k = i_ - 1;
  while (k >= low && IsBlankEol(T(k))) --k;
  return open_ && k >= low && T(k) == '.';
}

void Scanner::SectionLine() {
  if (m_->ste == 6) m_->ste = 0;
  if (m_->ste >= 1 && m_->ste <= 5) {
    CloseHidOPR(m_);
    m_->zbo = -1;
  }
  m_->ste = 0;
  QYOPR* node = OpenSEC(m_, i_ - st());
  if (!node) {
    Fail("ERROR: не вложить комментарий ["_w + Cut(Statement(i_)) + "] ...");
    return;
  }
  node->inl = Line();
  if (starred_) Incl(node->ste, oprZVZ);
  EndAt(i_ + 1);
}

// The length of text without its trailing run of blanks, line breaks and backslashes.
std::int32_t Scanner::Trail(const char* text, std::int32_t len) {
  while (len > 0 && (IsBlankEol(text[len - 1]) || text[len - 1] == '\\')) --len;
  return len;
}

// The blanks at the start of the current line, counted once for each line
// however many blocks close on it: they stand before the closing backslash,
// which the scan has passed, so they no longer change.
std::int32_t Scanner::Indent() {
  if (indentOf_ != lineStart_) {
    std::int32_t q = 0;
    while (lineStart_ + q < m_->ztx && T(lineStart_ + q) == ' ') ++q;
    indentOf_ = lineStart_;
    indent_ = q;
  }
  return indent_;
}

void Scanner::Layout(QYOWN* node, const char* text, std::int32_t k, std::int32_t base, bool first) {
  node->oic = base + k;
  node->loi = lineStart_;
  const std::int32_t q = Indent();
  node->loq = q;
  node->scc = node->oic >= lineStart_ && node->oic <= lineStart_ + q;
  node->dtc = first && k == 0;
  (void)text;
}

// Each backslash of text[from, len) closes one block.
bool Scanner::CloseRun(const char* text, std::int32_t from, std::int32_t len, std::int32_t base) {
  bool first = true;
  for (std::int32_t k = from; k < len; ++k) {
    if (text[k] != '\\') continue;
    if (m_->cur) Layout(As<QYOWN>(m_->cur), text, k, base, first);
    first = false;
    raw_ = false;
    if (!CloseOPR(m_)) {
      FailPrg("ERROR: лишняя закрывашка ..."_w, "лишняя закрывашка"_w, true);
      return false;
    }
    DroUslWTH(m_);
  }
  return true;
}

std::int32_t Scanner::CloseSlashes(const char* text, std::int32_t len, std::int32_t base) {
  const std::int32_t cut = Trail(text, len);
  CloseRun(text, cut, len, base);
  return cut;
}

void Scanner::Semicolon() {
  const std::int32_t ste = m_->ste;
  const std::int32_t n = i_ - st();
  const std::int32_t pre = m_->zbo > 0 ? m_->zbo : 0;
  switch (ste) {
    case 1: case 2: case 3: case 5: {
      m_->ste = 0;
      QYOPR* node = m_->cur;
      const char* text = m_->tex + st();
      const bool stored = ste <= 2   ? SetProHead(m_, text, n)
                          : ste == 3 ? SetEnuHead(m_, text, n, starred_)
                                     : SetTypHead(m_, text, n, starred_);
      if (!stored) {
        Report(ste <= 2 ? std::string("ERROR: не процедура ..."_w) : ste == 3 ? std::string("ERROR: не enum ..."_w) : std::string("ERROR: не record ..."_w));
        CloseSlashes(text, n, st());
        break;
      }
      const char*& spr = ste <= 2 ? As<QYPRO>(node)->spr : ste == 3 ? As<QYENU>(node)->spr : As<QYTYP>(node)->spr;
      std::int32_t& zpr = ste <= 2 ? As<QYPRO>(node)->zpr : ste == 3 ? As<QYENU>(node)->zpr : As<QYTYP>(node)->zpr;
      zpr = CloseSlashes(spr, zpr, st() - pre);
      if (stop_) return;
      if (ste == 2) {
        node->typ = oprPRT;
        if (!CloseOPR(m_)) {
          FailPrg("ERROR: лишняя закрывашка ..."_w, "лишняя закрывашка"_w, true);
          return;
        }
      }
      break;
    }
    case 4: {
      m_->ste = 0;
      QYOPR* node = m_->cur;
      if (!SetWthHead(m_, n, starred_)) {
        Report("ERROR: не with ..."_w);
        CloseSlashes(m_->tex + st(), n, st());
        break;
      }
      const std::int32_t full = node->szo;
      node->szo = Trail(node->bod, full);
      const char* closers = node->bod;
      if (!ChkWithHdr(node)) {
        Fail("ERROR: ["_w + Cut(std::string_view(node->bod, static_cast<std::size_t>(node->szo))) +
             "] не может служить именем условной компиляции"_w, true);
        return;
      }
      auto* w = As<QYWTH>(node);
      if (InSet(w->kste, wthUSL)) {
        QYNME* def = m_->dfc ? m_->dfc->GetNameA(node->bod, node->szo) : nullptr;
        if (!def || InSet(node->ste, oprZVZ)) w->kste |= 1u << wthUEL;
      }
      CloseRun(closers, Trail(closers, full), full, st() - pre);
      break;
    }
    case 6:
      Fail("ERROR: не вложить процедуру ..."_w, true);
      return;
    case 7:
      if (!Braced(i_)) return;
      break;
    default:
      if (!PlainStatement(i_)) return;
      break;
  }
  if (!stop_) EndAt(i_ + 1);
}

// A plain statement from the statement start to `to`; false when the scan stops.
bool Scanner::PlainStatement(std::int32_t to) {
  bool pbl = false;
  if (m_->zbo > 0 && m_->bop[0] == kPublic) {
    std::memmove(m_->bop, m_->bop + 1, static_cast<std::size_t>(--m_->zbo));
    pbl = true;
  } else if (m_->zbo <= 0 && st() >= 0 && st() < to && T(st()) == kPublic) {
    ++st();
    pbl = true;
  }
  const std::int32_t pre = m_->zbo > 0 ? m_->zbo : 0;
  if (!pbl && pre == 0 && to <= st()) {  // an empty statement: no node to make and drop
    m_->zbo = -1;
    return true;
  }
  QYOPR* node = OpenSMP(m_, to - st());
  if (!node) {
    m_->zbo = pre > 0 ? pre : -1;  // a refusal leaves the buffer's bytes in place
    Fail("ERROR: не вложить оператор ["_w + Cut(Statement(to)) + "] ...");
    return false;
  }
  node->inl = Line();
  if (pbl) {
    Incl(node->ste, oprPBL);
    node->typ = oprDIR;
  }
  if (starred_) Incl(node->ste, oprZVZ);
  node->szo = CloseSlashes(node->bod, node->szo, st() - pre);
  if (stop_) return false;
  if (node->szo == 0) {
    void* record = node;
    const std::int32_t size = node->zip;
    DropOPR(m_, node);
    PutBackQYFRE(m_, record, size);
  } else if (!InSet(m_->frc, frcOVEL)) {
    ChkModHeader(node);
  }
  return true;
}

void Scanner::Else() {
  if (i_ > st()) {
    if (m_->ste == 7) {
      if (!Braced(i_)) return;
    } else if (!PlainStatement(i_)) {
      return;
    }
  }
  QYOPR* cur = m_->cur;
  if (cur && cur->typ == oprIFU) {
    auto* f = As<QYIFU>(cur);
    if (InSet(f->kste, ifsELSE)) return Fail("ERROR: повторное задание else в if ..."_w);
    Incl(f->kste, ifsELSE);
  } else if (cur && cur->typ == oprWTH) {
    auto* w = As<QYWTH>(cur);
    if (InSet(w->kste, wthELS)) return Fail("ERROR: повторное задание else в with ..."_w);
    w->kste |= 1u << wthELS;
  } else {
    return Fail("ERROR: недопустимая принадлежность else ..."_w);
  }
  EndAt(i_ + 1);
}

void Scanner::Bang() {
  if (Next(1, '!') || Next(1, '?') || i_ == st()) return;
  const char prev = T(i_ - 1);
  const bool marked = Marked();
  if (prev != ' ' && prev != '!' && prev != '?') return;
  if (Deep()) return;
  const std::int32_t head = st() + (marked ? 1 : 0);
  if (prev == ' ' && marked) {
    if (m_->zbo > 0) std::memmove(m_->bop, m_->bop + 1, static_cast<std::size_t>(--m_->zbo));
    else st() = head;
    auto* t = As<QYTYP>(OpenTYP(m_, i_ - 1 - st()));
    if (!Made(t, "ERROR: не вложить record ..."_w)) return;
    m_->ste = 5;
    std::int32_t k = i_ + 1;
    while (k < m_->ztx && T(k) == ' ') ++k;
    if (k < m_->ztx && T(k) == '$') {
      Incl(t->kste, typIAD);
      i_ = k++;
    }
    if (k < m_->ztx && T(k) == '+') {
      if (!InSet(t->kste, typIAD)) Incl(t->kste, typNPC);
      i_ = k;
    }
    st() = i_ + 1;
    return;
  }
  if (prev == ' ') {
    auto* f = As<QYFOR>(OpenFOR(m_, i_ - st(), lopFOR));
    if (Made(f, "ERROR: не вложить цикл ..."_w) && Next(1, '\'')) {
      Incl(f->kste, lopFAR);
      st() = ++i_ + 1;
    }
    return;
  }
  if (prev == '!' && i_ - 1 == st()) {
    Made(OpenFOR(m_, 0, lopLOP), "ERROR: не вложить цикл ..."_w);
  } else if (prev == '!' && marked) {
    if (m_->zbo > 0) std::memmove(m_->bop, m_->bop + 1, static_cast<std::size_t>(--m_->zbo));
    else st() = head;
    if (Made(OpenENU(m_, i_ - 1 - st()), "ERROR: не вложить enum ..."_w)) m_->ste = 3;
  } else {
    Made(OpenFOR(m_, i_ - 1 - st(), prev == '!' ? lopMEN : lopWHL), "ERROR: не вложить цикл ..."_w);
  }
}

void Scanner::Query() {
  if (Next(1, '!') || Next(1, '?')) return;
  if (i_ == st()) {
    if (!Deep()) Made(OpenIFU(m_, 0, true), "ERROR: не вложить if ..."_w);
    return;
  }
  const char prev = T(i_ - 1);
  if (prev == ' ') {
    if (T(st()) == ':' && m_->cur && m_->cur->typ == oprTYP) return;
    if (!Deep()) Made(OpenIFU(m_, i_ - st(), false), "ERROR: не вложить if ..."_w);
  } else if (prev == '!') {
    if (!Deep()) Made(OpenFOR(m_, i_ - 1 - st(), lopRPU), "ERROR: не вложить цикл ..."_w);
  } else if (prev == '?') {
    if (!Deep()) Made(OpenCAS(m_, i_ - 1 - st()), "ERROR: не вложить case ..."_w);
  }
}

void Scanner::Arrow() {
  if (Deep()) return;
  auto* b = As<QYCSA>(OpenCSA(m_, i_ - 1 - st()));
  if (Made(b, "ERROR: не вложить case-ветку ..."_w) && Next(1, '>')) {
    b->kste |= 1u;
    st() = ++i_ + 1;
  }
}

void Scanner::ProcAt() {
  if (Deep()) return;
  const bool marked = Marked();
  if (marked) {
    if (m_->zbo > 0) std::memmove(m_->bop, m_->bop + 1, static_cast<std::size_t>(--m_->zbo));
    else ++st();
  }
  QYOPR* node = OpenPRO(m_, i_ - st());
  if (!node) {
    m_->ste = 6;
    Report("предварительно не вложить процедуру ..."_w);
    return;
  }
  Made(node, "");
  m_->ste = marked ? 2 : 1;
  if (!marked && Next(1, 'A')) raw_ = true;
}

// ----- member calls: Name.(part, part, ...) -----

// Where the identifier right before the last "[" begins (at the "[" when none
// stands there). It is found once for each "[", however many calls after it
// name it: the text before the "[" no longer changes (a call the scan expands
// later begins after it).
std::int32_t Scanner::BracketName() {
  if (bracketNameOf_ != bracket_) {
    std::int32_t s = bracket_;
    while (s > 0 && IsIdent(T(s - 1))) --s;
    bracketNameOf_ = bracket_;
    bracketName_ = s;
  }
  return bracketName_;
}

void Scanner::MemberOpen() {
  const std::int32_t p = i_;
  if (st() < 0 || p - st() < 2 || T(p - 1) != '.') return;
  const char c = T(p - 2);
  std::int32_t s = p - 1;
  if (c == ']') {
    if (bracket_ < st()) return;
    s = std::max(BracketName(), st());
  } else if (IsIdent(c)) {
    while (s > st() && IsIdent(T(s - 1))) --s;
  } else {
    return;
  }
  if (s > st() && T(s - 1) != ' ') return;
  if (s < p - 1 && IsDigit(T(s))) return;
  mcs_ = s;
  mcp_ = p;
}

bool Scanner::TooLong(std::string_view text) {
  Fail("ERROR: слишком длинный оператор ["_w + Cut(text) + "] ...");
  return false;
}

QYOPR* Scanner::Smp(std::string_view text) {
  PSTR p = BsoStr(m_, text);
  if (!p) {
    TooLong(text);
    return nullptr;
  }
  m_->zbo = -1;
  QYOPR* node = OpenSMPText(m_, reinterpret_cast<const char*>(p + 1), p[0]);
  if (!node) {
    Fail("ERROR: не вложить оператор ["_w + Cut(text) + "] ...");
    return nullptr;
  }
  node->inl = Line();
  if (starred_) Incl(node->ste, oprZVZ);
  if (m_->exb < 0 && !Spend(0)) return nullptr;  // a member list makes many nodes a statement
  return node;
}

std::string_view TrimBlanks(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}

bool Scanner::Expand(const std::string& name, std::string_view inner) {
  std::int32_t depth = 0;
  bool quoted = false;
  std::size_t from = 0;
  for (std::size_t k = 0; k <= inner.size(); ++k) {
    const char c = k < inner.size() ? inner[k] : ',';
    if (c == '"') quoted = !quoted;
    if (quoted) continue;
    if (c == '(') ++depth;
    else if (c == ')') --depth;
    if (c != ',' || depth != 0) continue;
    const std::string_view part = TrimBlanks(inner.substr(from, k - from));
    from = k + 1;
    std::size_t id = 0;
    while (id < part.size() && IsIdent(part[id])) ++id;
    if (id > 0 && !IsDigit(part[0]) && part.substr(id).starts_with(".(") && part.back() == ')') {
      if (!Expand(name + "." + std::string(part.substr(0, id)), part.substr(id + 2, part.size() - id - 3))) return false;
    } else if (!Smp(name + "." + std::string(part))) {
      return false;
    }
  }
  return true;
}

void Scanner::MemberClose() {
  std::string prefix, name, inner;
  if (m_->zbo <= 0 && mcs_ < st()) {  // a comment in raw lines dropped the name
    mcs_ = -1;
    return;
  }
  if (m_->zbo <= 0) {
    prefix.assign(Text(st(), mcs_));
    name.assign(Text(mcs_, mcp_ - 1));
    inner.assign(Text(mcp_ + 1, i_));
  } else {
    AddBodyBuf(m_, m_->tex + st(), i_ + 1 - st());
    const std::string_view buf(m_->bop, static_cast<std::size_t>(m_->zbo));
    std::size_t p = 0, s = 0;
    bool found = false;
    for (p = 2; p < buf.size() && !found; ++p) {
      if (buf[p] != '(' || buf[p - 1] != '.' || !IsIdent(buf[p - 2])) continue;
      s = p - 1;
      while (s > 0 && IsIdent(buf[s - 1])) --s;
      found = (s == 0 || buf[s - 1] == ' ') && !IsDigit(buf[s]);
    }
    if (!found) {
      Report("ERROR: внутреннее противоречие Must-zbo"_w);
      Prg("внутреннее противоречие Must-zbo"_w);
      m_->zbo = -1;
      mcs_ = -1;
      EndAt(i_ + 1);
      return;
    }
    --p;
    prefix.assign(buf.substr(0, s));
    name.assign(buf.substr(s, p - 1 - s));
    inner.assign(buf.substr(p + 1, buf.size() - p - 2));
  }
  m_->zbo = -1;
  mcs_ = -1;
  if (!prefix.empty() && !Smp(prefix + name)) return;
  if (!Expand(name, inner)) return;
  EndAt(i_ + 1);
}

// ----- braced member lists: Name.{element, element, ...} -----

bool Scanner::Braced(std::int32_t to) {
  m_->ste = 0;
  const std::string text = Statement(to);
  m_->zbo = -1;
  if (BracedList(text, {}, true)) return true;
  if (!stop_) Fail("ERROR: %.{%}% ["_w + Cut(text) + "] ...");
  return false;
}

// Expands one list; tail (the text after the outer "}") goes to the last
// statement made, which then closes blocks.
bool Scanner::BracedList(std::string_view text, std::string_view tail, bool top) {
  std::int32_t braces = 0, parens = 0, brackets = 0;
  bool quoted = false;
  std::size_t open = std::string_view::npos, close = std::string_view::npos, blank = std::string_view::npos;
  std::vector<std::pair<std::size_t, std::size_t>> parts;
  std::size_t from = 0;
  for (std::size_t k = 0; k < text.size() && close == std::string_view::npos; ++k) {
    const char c = text[k];
    if (c == '"') quoted = !quoted;
    if (quoted) continue;
    switch (c) {
      case '(': ++parens; break;
      case ')': if (--parens < 0) return false; break;
      case '[': ++brackets; break;
      case ']': if (--brackets < 0) return false; break;
      case ' ': if (braces == 0) blank = k; break;
      case '{':
        if (braces++ == 0) {
          open = k;
          from = k + 1;
        }
        break;
      case '}':
        if (--braces == 0) {
          close = k;
          parts.emplace_back(from, k);
        }
        break;
      case ',':
        if (braces == 1 && brackets == 0) {
          parts.emplace_back(from, k);
          from = k + 1;
        }
        break;
      default: break;
    }
  }
  if (open == std::string_view::npos || close == std::string_view::npos || open == 0 || text[open - 1] != '.') return false;
  const std::string_view after = text.substr(close + 1);
  for (char c : after)
    if (c != ' ' && c != '\\' && c != '\r' && c != '\n') return false;
  const std::size_t nameFrom = blank == std::string_view::npos || blank > open ? 0 : blank + 1;
  const std::string name(text.substr(nameFrom, open - 1 - nameFrom));
  // Each element becomes «name.element», and a nested list lengthens the name:
  // a name with no room for an element ends the list before any deeper one.
  if (name.size() + 2 > ShortStr::kMax) return TooLong(text);
  if (nameFrom > 0 && !Smp(text.substr(0, open - 1))) return false;
  const std::string lastTail = std::string(after) + std::string(tail);
  for (std::size_t p = 0; p < parts.size(); ++p) {
    std::string_view el = text.substr(parts[p].first, parts[p].second - parts[p].first);
    while (!el.empty() && el.front() == ' ') el.remove_prefix(1);
    const bool last = p + 1 == parts.size();
    const std::string stmt = name + "." + std::string(el);
    if (el.find('{') != std::string_view::npos) {
      if (!BracedList(stmt, last ? std::string_view(lastTail) : std::string_view(), false)) return false;
      continue;
    }
    QYOPR* node = Smp(last ? stmt + lastTail : stmt);
    if (!node) return false;
    if (last) {
      node->szo = CloseSlashes(node->bod, node->szo, st());
      if (stop_) return false;
    }
  }
  (void)top;
  return true;
}

// ----- the module header statement -----

void Scanner::Defines(std::string_view list, std::string_view& rest) {
  const std::size_t last = list.rfind(kTypMark);
  std::int32_t depth = 0;
  bool quoted = false;
  for (char c : list) {
    if (c == '"') quoted = !quoted;
    else if (!quoted && c == '(') ++depth;
    else if (!quoted && c == ')') --depth;
  }
  rest = list;
  if (last == std::string_view::npos || quoted || depth != 0) return;
  std::size_t from = 0;
  depth = 0;
  for (std::size_t k = 0; k <= last + 1; ++k) {
    const char c = k <= last ? list[k] : ',';
    if (c == '"') quoted = !quoted;
    if (quoted) continue;
    if (c == '(') ++depth;
    else if (c == ')') --depth;
    if (c != ',' || depth != 0) continue;
    std::string_view item = list.substr(from, std::min(k, last + 1) - from);
    from = k + 1;
    if (item.empty() || item.back() != kTypMark) continue;
    item = TrimBlanks(item.substr(0, item.size() - 1));
    if (!item.empty()) AddDefFRE(m_, item.data(), static_cast<std::int32_t>(item.size()));
  }
  rest = list.substr(last + 1);
  while (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
}

void Scanner::ChkModHeader(QYOPR* node) {
  static constexpr struct {
    std::string_view kw;
    QYFRC flag;
  } kHeads[] = {{"EXTUNIT ", frcEXTU}, {"FOSUNIT ", frcFOSU}, {"WEBUNIT ", frcWEBU}, {"LIBRPHP ", frcPHPU},
                {"MACUNIT ", frcMACU}, {"CSSUNIT ", frcCSSU}, {"OVERLAY ", frcOVEL}};
  if (node->szo <= 8) return;
  const auto* head = std::find_if(std::begin(kHeads), std::end(kHeads),
                                  [&](const auto& h) { return SameKW(node->bod, 8, h.kw); });
  if (head == std::end(kHeads)) return;
  Incl(m_->frc, frcOVEL);
  Incl(m_->frc, head->flag);
  std::string_view rest(node->bod + 8, static_cast<std::size_t>(node->szo - 8));
  while (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
  std::size_t k = 0;
  while (k < rest.size() && (IsIdent(rest[k]) || rest[k] == '.' || rest[k] == kUnder)) ++k;
  std::string_view nameText = rest.substr(0, k);
  if (k == rest.size()) {
    rest = {};
  } else if (rest[k] == ' ') {
    rest.remove_prefix(k + 1);
    while (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
  } else if (rest[k] == '/') {
    Defines(rest.substr(k + 1), rest);
  } else {
    Prg("Неверный отделитель ["_w + std::string(1, rest[k]) + "] имени в заголовке модуля"_w);
    return;  // the module keeps no name from its header
  }
  PSTR name = BslTrimU(m_, nameText.data(), static_cast<std::int32_t>(nameText.size()));
  const std::string_view nm = PView(name), own = PView(m_->nam);
  if (CmpSSI(nm, own) != 0) {
    if (UpStr(own) != UpStr(nm) + ".FORM")
      WarnBoxWyx("Overlay: [" + std::string(nm) + "] не совпадает с ["_w + std::string(own) + "]" +
                     std::string(kWyxBoxEnd),
                 own);
  } else if (!rest.empty()) {
    m_->cmm = BslText(m_, rest.data(), static_cast<std::int32_t>(std::min(rest.size(), ShortStr::kMax)));
  }
}

}  // namespace

bool CheckNam(const char* s, std::int32_t n) {
  if (n <= 0 || n > static_cast<std::int32_t>(ShortStr::kMax) || IsDigit(s[0])) return false;
  for (std::int32_t k = 0; k < n; ++k)
    if (!IsIdent(s[k]) && s[k] != kUnder) return false;
  return true;
}

bool ChkWithHdr(QYOPR* node) {
  auto* w = As<QYWTH>(node);
  std::int32_t drop = 0;
  if (node->szo > drop && node->bod[drop] == '#') {
    Incl(node->ste, oprPBL);
    ++drop;
  }
  if (node->szo > drop && node->bod[drop] == '@') {
    w->kste |= 1u << wthUSL;
    ++drop;
  }
  node->bod += drop;
  node->szo -= drop;
  if (node->oif >= 0) node->oif += drop;
  if (node->szo == 4 && SameKW(node->bod, 4, "TYPE")) {
    w->kste |= 4u;
    if (!w->nms) w->nms = new TQYNam;
  }
  return !InSet(w->kste, wthUSL) || CheckNam(node->bod, node->szo);
}

bool SpendExpansion(QYFRE* m, std::int64_t n, std::int32_t line, std::string_view text) {
  if (InSet(m->frc, frcBADS)) return false;
  m->exb -= n;
  CoverBuilt(m, n);  // what the expanded text builds is covered by what it paid
  if (m->exb >= 0) return true;
  ReportScan(m, line, text, TooManyExpansions());
  Incl(m->frc, frcBADS);
  return false;
}

bool ScanWyx(QYFRE* m) {
  Scanner s(m);
  const bool ok = s.Run();
  if (!ok) Incl(m->frc, frcBADS);
  return ok;
}
