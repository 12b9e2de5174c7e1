// Section lines: defines, module switches, the web database name and text channels.
#include "script/parser/sectline.h"

#include <algorithm>
#include <string>

#include "foundation/cp1251.h"
#include "script/core/builders.h"
#include "script/core/names.h"
#include "script/core/program.h"
#include "script/core/wyxlog.h"
#include "script/parser/utils.h"

namespace {

// Carries out section lines one at a time: SectLineWyx looks at the start of the text and picks a
// define, a module switch, a text channel or a web statement. Defines live both on the stack
// m->sdf and in the name table m->sdn, and Define has to keep the two in step for FindDefine to
// work. Channel lines are marked oprCAN, and a line of no other kind that follows such a node
// continues its channel, so lines must be handled in source order.
constexpr std::string_view kCrlfName = "BZ_CRLF";
constexpr std::string_view kLineLead = "   ";

// SectLineWyx looks for oprCAN on the previous node to tell that a line continues a channel, so a
// line hidden without it ends the run.
void Hide(QYOPR* node, bool channel) {
  Incl(node->ste, oprHID);
  if (channel) Incl(node->ste, oprCAN);
}

// Text pointer and source offset move together; a negative oif stands for no offset and must stay
// untouched.
void MoveBody(QYOPR* node, std::int32_t by, std::int32_t len) {
  node->bod += by;
  node->szo = len;
  if (node->oif >= 0) node->oif += by;
}

// Jump pointers over the chain of same-named items (skew-binary): an item jumps
// twice as far as its lower neighbour's jump when the two jumps below it are of
// equal length, else to its lower neighbour.
void Jumps(QYSDF* item) {
  // Ranks 1 to 7 jump to ranks 0, 1, 0, 3, 4, 3 and 0. Rank 7 reaches 0 because the jumps from 6
  // to 3 and from 3 to 0 both span 3.
  QYSDF* below = item->same;
  item->rank = below ? below->rank + 1 : 0;
  item->jump = below;
  if (below && below->jump && below->jump->jump &&
      below->rank - below->jump->rank == below->jump->rank - below->jump->jump->rank)
    item->jump = below->jump->jump;
}

void Define(QYFRE* m, QYOPR* node) {
  Hide(node, false);
  // Eight is the keyword with its blank plus the closing full stop. DEFINE X A+1. has 13
  // characters, so len is 5 and covers X A+1.
  std::int32_t len = node->szo - 8;
  std::int32_t at = 7;
  while (len > 0 && node->bod[at + len - 1] == ' ') --len;
  while (len > 0 && node->bod[at] == ' ') ++at, --len;
  if (len < 0) len = 0;
  const char* s = node->bod + at;
  const NameStop stop = NameEnd(s, len);
  if (stop.blank > 0) {
    auto* item = NewRec<QYSDF>(m);
    item->prv = DefineTop(m);
    item->def = node;
    item->nam = BsoText(m, s, stop.blank);
    item->lvl = item->prv ? item->prv->lvl + 1 : 1;
    if (item->nam) {
      QYNME* e = m->sdn->RegNameA(item->nam);
      // The entry's former holder becomes the next item down the chain, and Jumps needs that link
      // in place. Only afterwards may the entry point to the new item.
      item->same = static_cast<QYSDF*>(e->adx);
      Jumps(item);
      e->adx = item;
    }
    // The node's body shrinks to the definition text, which is read later through item->def. Just
    // one blank after the name is dropped; further ones stay in the text.
    MoveBody(node, at + stop.blank + 1, len - stop.blank - 1);
    m->sdf = item;
    return;
  }
  const std::string caption(PView(m->nam));
  // The whole text is a bare name, which asks for a pop instead of a definition.
  if (stop.blank < 0 && stop.stop < 0) {
    const std::string_view name(s, len);
    // Popping runs from the top down, so the last write to a name's entry comes from its lowest
    // popped item and leaves a surviving item there, or null. With X, Y and Z stacked, DEFINE Y.
    // leaves only X.
    if (const QYSDF* d = len > 0 ? FindDefine(m, DefineTop(m), name) : nullptr) {
      // The named item and every item above it leave the stack (and the names).
      for (QYSDF* x = DefineTop(m); x != d->prv; x = x->prv)
        if (x->nam) m->sdn->GetNameO(x->nam)->adx = x->same;
      m->sdf = d->prv;
      return;
    }
    WarnBoxWyx("ошибка - нет в стеке имени ["_w + std::string(name) + "]", caption);
    return;
  }
  WarnBoxWyx("ошибка ..."_w, caption);
}

// The next word of a channel header from *p: a name ended by a blank, consumed.
bool HeaderWord(const char* t, std::int32_t n, std::int32_t& p, std::string_view& word) {
  while (p < n && t[p] == ' ') ++p;
  const NameStop stop = NameEnd(t + p, n - p);
  // p may have moved over blanks even when this fails, so callers pass a copy and keep it only if
  // they accept the word.
  if (stop.blank <= 0) return false;
  word = std::string_view(t + p, stop.blank);
  p += stop.blank + 1;
  return true;
}

// CheckNam works on a copy; a word counts only if it is accepted and comes back exactly as
// written.
bool PassesCheck(std::string_view word) {
  ShortStr s(word);
  return CheckNam(s) && s.view() == word;
}

// A line whose identifier is not ended by a blank, or fails CheckNam, returns early and stays a
// visible section line, as #9 CONST A. does.
void Channel(QYFRE* m, QYOPR* node) {
  const char* t = node->bod;
  const std::int32_t n = node->szo;
  const NameStop stop = NameEnd(t + 1, n - 1);
  if (stop.blank <= 0) return;
  PSTR ide = BslTextUp(m, t + 1, stop.blank);
  ShortStr check(PView(ide));
  if (!CheckNam(check)) return;
  std::int32_t p = stop.blank + 2;
  auto* c = As<QYCNL>(FindCNL(m, ide));
  // Only the line that creates a channel has a header. For a known channel everything after the
  // identifier is text, as in #C1 more.
  if (!c) {
    c = As<QYCNL>(AddCNL(m, ide));
    std::string_view word;
    std::int32_t q = p;
    if (HeaderWord(t, n, q, word)) {
      p = q;
      if (SameKWS(word, "CONST")) Incl(c->kste, ecnConst);
      else if (PassesCheck(word)) c->nam = BslStr(m, word);
    }
    q = p;
    // nam still pointing at the identifier means that no name has been given yet. A name is tried
    // before PUBLIC, so #C3 CONST PUBLIC . declares a constant named PUBLIC that is not public.
    if (c->nam == ide && HeaderWord(t, n, q, word) && PassesCheck(word)) {
      p = q;
      c->nam = BslStr(m, word);
    }
    q = p;
    if (HeaderWord(t, n, q, word) && (SameKWS(word, "PUBLIC") || SameKWS(word, "PRIVATE"))) {
      p = q;
      if (SameKWS(word, "PUBLIC")) Incl(c->kste, ecnPublic);
    }
    if (InSet(c->kste, ecnConst)) {
      const bool pub = InSet(c->kste, ecnPublic);
      const std::string_view name = PView(c->nam);
      const std::string head = ".. канал "_w + std::string(PView(m->nam)) + ". [" + std::string(PView(ide)) + "] [" +
                               std::string(name) + "] ";
      QYNME* entry;
      // If the name is refused, no declaration is made and dco stays null, yet the channel goes on
      // collecting text.
      if (DeclName(m, m->nms, name.data(), static_cast<std::int32_t>(name.size()), nullptr, PNMT_Const, entry, pub)) {
        LogWyx(head + "удачно"_w);
        auto* d = As<QYDEC>(AOprDCL(m, node));
        entry->adx = d;
        // Has to be set before AppCnlLine runs below, which passes the list to dco only when it
        // starts it.
        c->dco = d;
        d->inl = node->inl;
        SetOwoDEC(d, node->own, entry);
        d->ktyp = pvtCNS;
        d->nam = c->nam;
        if (pub) Incl(d->ste, oprPBL);
        else Excl(d->ste, oprPBL);
      } else {
        LogWyx(head + "ERROR");
      }
    }
  }
  if (p < n) AppCnlLine(m, c, t + p, n - p);
  else AppCnlLine(m, c, t + n, 0);
  TakeOsd(node).cxr = c;
  Hide(node, true);
}

bool WebStatement(QYFRE* m, QYOPR* node, QYOPR*& next) {
  std::int32_t p = 1;
  while (p < node->szo && node->bod[p] == ' ') ++p;
  // Nothing but the closing full stop is left, so no statement is made and the text keeps its
  // sign.
  if (p >= node->szo - 1) return true;
  if (m->prg && InSet(m->prg->fpr, fprExpWeb)) {
    const char* at;
    if (!Lasting(m, {node->bod + p, static_cast<std::size_t>(node->szo - p - 1)}, at)) return false;
    QYOPR* s = AftOPR(m, node, oprSMP);
    s->bod = at;
    s->szo = node->szo - p - 1;
    s->inl = node->inl;
    s->oif = node->oif >= 0 ? node->oif + p : -1;
    Incl(s->ste, oprSIP);
    // The caller's walk continues from next, so the new statement is visited right after this
    // line.
    next = s;
  }
  // the module text keeps no "&"
  if (m->tex && node->bod >= m->tex && node->bod < m->tex + m->ztx) m->tex[node->bod - m->tex] = ' ';
  return true;
}

QYVEL* AppStr(QYVEL* e, const char* text, std::int32_t n) {
  QYVEL* s = AppVELTxt(e, text, n);
  s->typ = tyvSTR;
  return s;
}

}  // namespace

void AppCnlLine(QYFRE* m, QYCNL* c, const char* text, std::int32_t n) {
  if (!InSet(c->kste, ecnConst)) return;
  if (!c->dce) {
    QYVEL* e = NewVELTxt(m, kLineLead.data(), static_cast<std::int32_t>(kLineLead.size()));
    e->typ = tyvSTR;
    c->dce = e;
    // cel keeps the head of the list, while dce moves on to the last element with each append.
    if (c->dco) c->dco->cel = e;
  } else {
    QYVEL* e = AppVELNam(AppVEL(c->dce, tyvADD), kCrlfName);
    c->dce = AppStr(AppVEL(e, tyvADD), kLineLead.data(), static_cast<std::int32_t>(kLineLead.size()));
  }
  // The line goes in whole, in pieces of 255; a piece of one character is left
  // out, which is what drops a line that is only the closing full stop.
  for (std::int32_t at = 0; at < n; at += 255) {
    // A line of 301 characters gives pieces of 255 and 46; one of 256 gives 255 and 1, and the
    // last is dropped.
    const std::int32_t k = std::min<std::int32_t>(255, n - at);
    if (k > 1) c->dce = AppStr(AppVEL(c->dce, tyvADD), text + at, k);
  }
}

bool SectLineWyx(QYFRE* m, QYOPR* node, QYOPR*& next) {
  const char* t = node->bod;
  const std::int32_t n = node->szo;
  if (n > 7 && SameKW(t, 7, "DEFINE ")) {
    Define(m, node);
  } else if (n == 8 && SameKW(t, 8, "USING _.")) {
    Hide(node, false);
    Incl(m->frc, frcNONU);
  } else if (n > 13 && SameKW(t, 13, ".WEBDATABASE ")) {
    Hide(node, false);
    // The 13 characters of the keyword part and the full stop are cut: .WEBDATABASE shop. has 18,
    // which leaves 4 for shop.
    m->WebDataBaseName = BslText(m, t + 13, n - 14);
  } else if (n > 0 && t[0] == '#') {
    Channel(m, node);
  } else if (n > 0 && t[0] == '&') {
    return WebStatement(m, node, next);
  } else if (node->prvO && InSet(node->prvO->ste, oprCAN)) {
    // Each line takes the channel from the node before it, so a run of any length passes it along.
    TakeOsd(node).cxr = Osd(node->prvO).cxr;
    Hide(node, true);
    AppCnlLine(m, static_cast<QYCNL*>(Osd(node).cxr), t, n);
  }
  return true;
}

const QYSDF* FindDefine(QYFRE* m, const QYSDF* top, std::string_view word) {
  if (!top || word.empty() || word.size() > 255) return nullptr;
  std::uint8_t key[256];
  // The key is a length byte followed by the word, hence the limit of 255 above.
  key[0] = static_cast<std::uint8_t>(word.size());
  std::copy(word.begin(), word.end(), key + 1);
  const QYNME* e = m->sdn->GetNameO(key);
  // Starts at the topmost item of the name, or null once all were popped. The loop jumps only to a
  // target still above top and otherwise goes down by one, so it cannot leap over the first
  // visible item. With one name at levels 1 to 8 and top at 3, it visits 8, 7, 4 and 3.
  const QYSDF* d = e ? static_cast<const QYSDF*>(e->adx) : nullptr;
  while (d && d->lvl > top->lvl) d = d->jump && d->jump->lvl > top->lvl ? d->jump : d->same;
  return d;
}
