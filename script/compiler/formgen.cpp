// Value-list building for generated form members (see formgen.h).
#include "script/compiler/formgen.h"

#include <string>

#include "script/core/builders.h"
#include "script/parser/genvel.h"

QYVEL* GenList::Add(QYTYV kind, std::string_view text) {
  if (last) last = GvAdd(m, last, kind, text);
  else if (slot) last = GvPut(m, slot, kind, text);
  else last = GvPut(m, SubVEL(group, kind), kind, text);
  return last;
}

QYVEL* GenList::Num(long long n) { return Add(tyvCNN, std::to_string(n)); }

QYVEL* GenList::Path(std::string_view dotted) {
  for (std::size_t start = 0;;) {
    const std::size_t dot = dotted.find('.', start);
    Name(dotted.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start));
    if (dot == std::string_view::npos) return last;
    Add(tyvFLD, ".");
    start = dot + 1;
  }
}

GenList GenList::Std(std::int32_t code) {
  Add(tyvSTF, "");
  last->tst = code;
  return GenList{m, nullptr, Add(tyvCPC, "(")};
}

GenList GenList::Group(QYTYV kind) { return GenList{m, nullptr, Add(kind, kind == tyvCPQ ? "[" : "(")}; }

GenList GenStatement(QYFRE* m, QYOPR* owner, std::string_view dotted) {
  QYOPR* s = ConstrSMP(m, owner, true, nullptr);
  GenList l{m, s->cel};
  l.Path(dotted);
  return l;
}

GenList GenAssign(QYFRE* m, QYOPR* owner, std::string_view target, QYOPR** made) {
  QYOPR* s = ConstrMOV(m, owner, true, tyvNAM, nullptr);
  GenList t{m, As<QYMOV>(s)->vel};
  t.Path(target);
  if (made) *made = s;
  return GenList{m, s->cel};
}

std::string FormCaption(const QYFRE* m, const QYTYP* cls) {
  return std::string(PView(m->nam)) + "." + std::string(PView(cls->nam));
}
