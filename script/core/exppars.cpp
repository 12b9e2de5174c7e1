// The export-parser generator and the buffered writer (see exppars.h).
#include "script/core/exppars.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "foundation/cp1251.h"
#include "foundation/files.h"
#include "foundation/patterns.h"
#include "foundation/replacefile.h"
#include "script/core/links.h"
#include "script/core/nodes.h"
#include "script/core/wyxlog.h"

namespace {

// Writes a parser source for a module's exported SQL aliases from a text template, and holds the
// buffered line writer. ExportPars decides whether a module qualifies, gets the parsed template
// through LoadExportTemplate and runs GenFromTemplate. TemplateParser cuts the template into
// blocks of items; Emitter replays them and asks a callback for data by request number: 0 first
// record, 1 next record, 2 condition, 3 field value. ExportParsField answers these, keeping its
// position in TExportPars. The parsed template and the output buffer belong to the program record
// until DoneExportPRG, and BufLine needs a BufReset before it.
const std::string kSep80(80, '\x90');

// The lines carry no line ends, since both users add CR LF themselves. The array size has to
// follow the list: with fewer entries the rest would come out as blank lines.
const std::array<std::string, 26> kDefaultLines = {
    " Overlay <@field unit>    \"" + std::string("Parser. Публикация структур для WEB-экспорта"_w) + "\";",
    kSep80,
    "-use  kwin,nyrbas;",
    "-use  <@field source>;",
    "",
    std::string("-THndBsd hdb’BadHndBsd;- рукоятка предназначена только для компиляции, но не для работы."_w),
    "",
    ":cluster labs=VOZLabChanTag,conn=hdb;",
    "",
    "<@record func-stru>",
    std::string("   Структура <@field struct>."_w),
    "<@record func>",
    " Exp<@field alias> @;  -<@field alias>:<@field L>(M) src\\;",
    "</@record>",
    "</@record>",
    "",
    std::string("#ToExport @;- функция просто открывает представления, чтобы комилятор увидел их."_w),
    "<@record call-stru>",
    std::string("  Структура <@field struct>."_w),
    "<@record call>",
    "    Exp<@field alias>;",
    "</@record>",
    "</@record>",
    "    \\;",
    "",
    kSep80,
};

bool StartsI(std::string_view s, std::size_t at, std::string_view upWord) {
  return at + upWord.size() <= s.size() && SameBufI(s.data() + at, upWord.size(), upWord.data(), upWord.size());
}

// Strips spaces only, not tabs. The upper case is what lets "func-stru" in a template match
// "FUNC-STRU" in ExportParsField.
std::string UpTrim(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return UpStr(std::string(s));
}

// Cuts an export template into its blocks.
class TemplateParser {
 public:
  // The parser reads t.text by reference, so the text must be in place before and stay unchanged
  // during the run. One plain block is there from the start, so blocks.back() is valid.
  explicit TemplateParser(QYXTM& t) : t_(t), s_(t.text) { t_.blocks.assign(1, QYXBL{}); }

  bool Run() {
    const std::size_t n = s_.size();
    while (i_ < n) {
      bool ok = true;
      if (StartsI(s_, i_, "</@")) ok = Closing();
      else if (StartsI(s_, i_, "<@")) ok = Opening();
      else ++i_;
      if (!ok) return false;
    }
    Text(n);
    // A record or condition still open at the end of the text makes the whole template invalid.
    return open_.empty() && t_.blocks.back().kind == 0;
  }

 private:
  // The record and condition tags open here: the current block's, if it is one,
  // and the items open inside it.
  std::size_t Depth() const { return open_.size() + (t_.blocks.back().kind != 0); }

  // The open item's list, or the current block's.
  std::vector<QYXIT>& Dest() { return open_.empty() ? t_.blocks.back().items : open_.back()->items; }

  // Text is kept as an offset and length into t_.text. An item of kind 0 without a name is text,
  // one with a name is a field; empty runs are not stored.
  void Text(std::size_t end) {
    if (end > start_)
      Dest().push_back({0, static_cast<std::int32_t>(start_), static_cast<std::int32_t>(end - start_), {}, {}});
  }

  // After a tag ending at the ">" at gt: a CR, then an LF, may be dropped.
  void After(std::size_t gt, bool dropCrLf) {
    i_ = gt + 1;
    if (dropCrLf && i_ < s_.size() && s_[i_] == '\r') ++i_;
    if (dropCrLf && i_ < s_.size() && s_[i_] == '\n') ++i_;
    start_ = i_;
  }

  bool Opening() {
    const std::size_t at = i_ + 2;
    if (StartsI(s_, at, "FIELD ")) {
      const std::size_t gt = s_.find('>', at);
      if (gt == std::string::npos) return false;
      Text(i_);
      // For "a<@field x>b" the items are text at 0 of length 1, field "X", and text at 11 of
      // length 1.
      Dest().push_back({0, 0, 0, UpTrim(std::string_view(s_).substr(at + 6, gt - at - 6)), {}});
      After(gt, false);
      return true;
    }
    if (StartsI(s_, at, "COMMENT")) return Comment();
    for (const auto& [word, kind] : {std::pair<std::string_view, int>{"RECORD", 1}, {"IF", 2}}) {
      const std::size_t name = at + word.size();
      // The word must end at a space or ">", so "<@IFX>" is not taken for a condition and stays
      // text.
      if (!StartsI(s_, at, word) || name >= s_.size() || (s_[name] != ' ' && s_[name] != '>')) continue;
      const std::size_t gt = s_.find('>', name);
      // This limit also bounds the recursion between Emitter's Block and Items, which goes one
      // level deeper for each nested item.
      if (gt == std::string::npos || Depth() >= kMaxTemplateNest) return false;
      // The text before the tag belongs to whatever was open so far, so it is stored before the
      // new item changes Dest().
      Text(i_);
      std::string nam = UpTrim(std::string_view(s_).substr(name, gt - name));
      // An outermost record or condition becomes a block of its own: "x<@RECORD A>y</@RECORD>z"
      // gives a plain block with x, a record block with y and a plain block with z.
      if (t_.blocks.back().kind == 0) {
        t_.blocks.push_back({kind, std::move(nam), {}});
      } else {
        // Only the innermost open item grows, so the pointers held to the
        // enclosing items stay valid.
        Dest().push_back({kind, 0, 0, std::move(nam), {}});
        open_.push_back(&Dest().back());
      }
      // Dropping the line break keeps a tag that ends its line from adding a line break to the
      // output; after a field the break is kept, because the value is part of its line.
      After(gt, true);
      return true;
    }
    // start_ stays where it was, so the skipped "<" remains part of the running text.
    ++i_;  // no tag of ours: text
    return true;
  }

  bool Closing() {
    const std::size_t at = i_ + 3;
    if (StartsI(s_, at, "COMMENT")) return false;  // a comment closed that was never opened
    if (!StartsI(s_, at, "RECORD") && !StartsI(s_, at, "IF")) {
      ++i_;
      return true;
    }
    const std::size_t gt = s_.find('>', at);
    if (gt == std::string::npos) return false;
    Text(i_);
    if (!open_.empty()) open_.pop_back();
    else t_.blocks.push_back({});
    After(gt, true);
    return true;
  }

  // From "<@COMMENT" to its own "</@COMMENT" and the next ">"; nests.
  bool Comment() {
    Text(i_);
    std::size_t depth = 0;
    // The scan starts on the opening tag itself, which brings depth to 1. With one comment inside
    // another it runs 1, 2, 1, 0, and parsing resumes after the last closing tag; other tags
    // inside are ignored.
    for (std::size_t k = i_; k < s_.size(); ++k) {
      if (StartsI(s_, k, "<@COMMENT")) {
        ++depth;
      } else if (StartsI(s_, k, "</@COMMENT") && --depth == 0) {
        const std::size_t gt = s_.find('>', k);
        if (gt == std::string::npos) return false;
        After(gt, true);
        return true;
      }
    }
    return false;
  }

  QYXTM& t_;
  const std::string& s_;
  std::size_t i_ = 0, start_ = 0;
  std::vector<QYXIT*> open_;
};

// Writes an export template's blocks for the records of a source.
class Emitter {
 public:
  Emitter(const QYXTM& t, FHANDLE h, const ExportSource& source) : t_(t), h_(h), source_(source) {}

  void Block(std::int32_t kind, const std::string& name, const std::vector<QYXIT>& items) {
    std::string answer;
    if (kind == 0) {
      Items(items);
    } else if (kind == 1) {
      // The loop ends on an empty answer, so the source must clear or replace the string on each
      // call.
      for (source_(0, name, answer); !answer.empty(); source_(1, name, answer)) Items(items);
    } else {
      source_(2, name, answer);
      if (!answer.empty()) Items(items);
    }
  }
  bool ok = true;

 private:
  void Items(const std::vector<QYXIT>& items) {
    for (const QYXIT& it : items) {
      if (it.kind == 0 && it.nam.empty()) {
        Write(std::string_view(t_.text).substr(static_cast<std::size_t>(it.start), static_cast<std::size_t>(it.len)));
      } else if (it.kind == 0) {
        std::string value;
        source_(3, it.nam, value);
        Write(value);
      } else if (!it.items.empty()) {
        Block(it.kind, it.nam, it.items);
      }
    }
  }
  void Write(std::string_view s) {
    std::uint32_t put = 0;
    // The write stands before ok in the condition, so later pieces are still written after a
    // failure, while ok stays false once it has been.
    if (!s.empty()) ok = FWrite(h_, s.data(), static_cast<std::uint32_t>(s.size()), put) && put == s.size() && ok;
  }

  const QYXTM& t_;
  FHANDLE h_;
  const ExportSource& source_;
};

// Requires an alias but not an SQL one, and does not look at oprPBL; StructFrom adds that test,
// and SqlAliasFrom picks the aliases.
bool Exportable(const QYOPR* n) {
  if (n->typ != oprTYP) return false;
  const auto* t = As<QYTYP>(n);
  return !InSet(t->kste, typCLS) && !InSet(t->kste, typFOS) && t->aliL;
}

// The first public exportable type from n on.
QYOPR* StructFrom(QYOPR* n) {
  while (n && !(InSet(n->ste, oprPBL) && Exportable(n))) n = n->nxtO;
  return n;
}

// The first alias flagged dcaSQL from a on, in list order from the head.
QYDDA* SqlAliasFrom(QYDDA* a) {
  while (a && !InSet(a->flg, dcaSQL)) a = a->prv;
  return a;
}

std::string Slashed(std::string_view path) {
  std::string s(path);
  std::replace(s.begin(), s.end(), '\\', '/');
  return s;
}

// A short write counts as a failure, and an empty buffer succeeds without touching the file.
bool WriteBuf(QYFRE* m, std::size_t n) {
  std::uint32_t put = 0;
  return n == 0 || (FWrite(m->fhe, m->prg->buo, static_cast<std::uint32_t>(n), put) && put == n);
}

}  // namespace

std::string DefaultExportTemplate() {
  std::string s;
  for (const std::string& line : kDefaultLines) s += line + "\r\n";
  return s;
}

// The text moves into t first because the items refer to it by offset. After a false result t may
// hold part of the blocks and should be discarded.
bool ParseExportText(QYXTM& t, std::string text) {
  t.text = std::move(text);
  return TemplateParser(t).Run();
}

bool ParseExportTemplate(QYXTM& t, const std::string& path) {
  std::string text;
  std::uint32_t err;
  return FReadFile(path, text, kTemplateMax, err) && ParseExportText(t, std::move(text));
}

bool GenFromTemplate(const QYXTM& t, const std::string& path, const ExportSource& source) {
  FHANDLE h;
  std::uint32_t err;
  if (!FCreate(h, path, err)) return false;
  Emitter e(t, h, source);
  for (const QYXBL& b : t.blocks) e.Block(b.kind, b.nam, b.items);
  // FClose comes first so that the file is closed even when a write has failed.
  return FClose(h) && e.ok;
}

void ExportParsField(TExportPars& s, std::int32_t request, std::string_view name, std::string& answer) {
  // Emitter passes the same string again for each next record; without this a "+" left from the
  // previous call would keep its loop running forever.
  answer.clear();
  const bool structs = name == "FUNC-STRU" || name == "CALL-STRU";
  const bool aliases = name == "FUNC" || name == "CALL";
  switch (request) {
    case 0:
      if (structs) {
        s.lop = name;
        s.sru = StructFrom(s.sre->fir);
        if (s.sru) answer = "+";
      } else if (aliases) {
        s.lop = name;
        s.ali = s.sru ? SqlAliasFrom(As<QYTYP>(s.sru)->aliL) : nullptr;
        if (s.ali) answer = "+";
        else s.lop = std::string(name) + "-STRU";
      }
      return;
    case 1:
      if (structs && s.sru) {
        // StructFrom also tests the node it is given, so the search has to start one node further
        // or it would return the same type again.
        s.sru = StructFrom(s.sru->nxtO);
        if (s.sru) answer = "+";
      } else if (aliases && s.ali) {
        s.ali = SqlAliasFrom(s.ali->prv);
        if (s.ali) answer = "+";
        else s.lop = std::string(name) + "-STRU";
      }
      return;
    // A field name not listed here is written as itself in the parser's upper case, so "<@field
    // foo>" gives FOO, while PROJECT gives nothing.
    case 3:
      if (name == "PROJECT") return;
      if (name == "UNIT") answer = s.nam;
      else if (name == "SOURCE") answer = PView(s.sre->nam);
      else if (name == "STRUCT") answer = s.sru ? PView(As<QYTYP>(s.sru)->nam) : std::string_view();
      else if (name == "ALIAS") answer = s.ali ? PView(s.ali->nam) : std::string_view();
      else if (name == "L") answer = s.ali && InSet(s.ali->flg, dcaCUR) ? "V" : "L";
      else answer = name;
      return;
    default:
      return;  // conditions are never true
  }
}

void LoadExportTemplate(QYFRE* m) {
  QYPRG* p = m->prg;
  // The template is parsed once per program. A failed parse leaves hePars null, so the next
  // qualifying module tries again.
  if (p->hePars) return;
  const std::string path(kTemplateName);
  if (!FileExist(path)) {
    FHANDLE h;
    std::uint32_t err;
    if (FCreate(h, path, err)) {
      // BufLine and BufFlush write to m->fhe, so the module lends that field to the template file
      // and must have no output of its own open here.
      m->fhe = h;
      BufReset(m);
      for (const std::string& line : kDefaultLines) BufLine(m, line);
      BufFlush(m);
      FClose(h);
      m->fhe = 0;
    }
  }
  auto* t = new QYXTM;
  if (ParseExportTemplate(*t, path)) p->hePars = t;
  else delete t;
}

void ExportPars(QYFRE* m) {
  QYPRG* p = m->prg;
  if (!p || !InSet(p->fpr, fprExPali) || InSet(m->frc, frcEXTU) || InSet(m->frc, frcFOSU)) return;
  const std::string source = Slashed(PView(m->srw));
  bool listed = false;
  for (const QYWAP* w = p->ExportWapFir; w && !listed; w = w->nxt) {
    const std::string prefix = Slashed(PView(w->txt));
    // Both sides use forward slashes by now, so "src\web" lists "src/web/a.wyx". The comparison
    // heeds case, and an empty prefix is ignored because it would match every source.
    listed = !prefix.empty() && source.compare(0, prefix.size(), prefix) == 0;
  }
  bool any = false;
  for (const QYOPR* n = m->fir; n && !any; n = n->nxtO) any = Exportable(n);
  // Leaving before the template is loaded means that a module with nothing to export does not
  // create the template file either.
  if (!listed || !any) return;
  LoadExportTemplate(m);
  PBL caps;
  if (!p->hePars || !MatchA(source, "%/Wyx/%", caps)) return;
  const std::string root = caps.v[0].s;
  // For a root of "D:/Prj", sub is "Prj." and module M goes to
  // "D:/Prj/PARSER/parser.alias.Prj.M.wyx"; a root without a slash gives an empty sub.
  const std::size_t cut = root.rfind('/');
  const std::string sub = cut == std::string::npos ? std::string() : root.substr(cut + 1) + ".";
  const std::string folder = root + "/PARSER/";
  MakeDir(folder);
  TExportPars s;
  s.sre = m;
  s.nam = "parser.alias." + sub + std::string(PView(m->nam));
  s.way = folder + s.nam + ".wyx";
  LogWyx(".. ExportPars " + s.way);
  // Captures s by reference, because the current type and alias must survive from one request to
  // the next.
  const ExportSource field = [&s](std::int32_t request, std::string_view name, std::string& answer) {
    ExportParsField(s, request, name, answer);
  };
  // Only a completely written file is copied. The name is joined directly to ExportDirCopyResult,
  // so that path has to end in its own separator.
  if (GenFromTemplate(*p->hePars, s.way, field) && p->ExportDirCopyResult)
    FCopy(s.way, std::string(PView(p->ExportDirCopyResult)) + s.nam + ".wyx");
}

// Clearing both pointers makes a second call harmless and lets LoadExportTemplate and BufReset
// allocate again.
void DoneExportPRG(QYPRG* p) {
  delete p->hePars;
  p->hePars = nullptr;
  delete[] p->buo;
  p->buo = nullptr;
}

// The buffer is shared by the modules of a program and allocated once; bytes not yet flushed are
// dropped here.
void BufReset(QYFRE* m) {
  QYPRG* p = m->prg;
  if (!p->buo) p->buo = new std::uint8_t[kBufOut];
  p->bpo = 0;
}

bool BufLine(QYFRE* m, std::string_view text) {
  QYPRG* p = m->prg;
  bool ok = true;
  while (!text.empty()) {
    // Takes only what still fits, so a text longer than the room left goes out in several pieces.
    const std::size_t n = std::min(text.size(), kBufOut - static_cast<std::size_t>(p->bpo));
    std::memcpy(p->buo + p->bpo, text.data(), n);
    p->bpo += static_cast<std::int32_t>(n);
    text.remove_prefix(n);
    if (static_cast<std::size_t>(p->bpo) == kBufOut) {
      ok = WriteBuf(m, kBufOut) && ok;
      p->bpo = 0;
    }
  }
  // The buffer is never full here: one byte free takes the CR, then the LF
  // starts the next buffer.
  if (kBufOut - static_cast<std::size_t>(p->bpo) == 1) {
    p->buo[p->bpo] = '\r';
    ok = WriteBuf(m, kBufOut) && ok;
    p->buo[0] = '\n';
    p->bpo = 1;
  } else {
    p->buo[p->bpo++] = '\r';
    p->buo[p->bpo++] = '\n';
  }
  return ok;
}

// Has to run before the file is closed, or the last partial buffer is never written. The position
// is reset even after a failed write, so those bytes are not tried again.
bool BufFlush(QYFRE* m) {
  QYPRG* p = m->prg;
  const bool ok = WriteBuf(m, static_cast<std::size_t>(p->bpo));
  p->bpo = 0;
  return ok;
}
