// Generated members of a form class written as target text (see formtext.h).
#include "script/compiler/formtext.h"

#include <algorithm>

#include "foundation/cp1251.h"
#include "foundation/strings.h"
#include "script/core/builders.h"
#include "script/core/module.h"
#include "script/core/names.h"
#include "script/core/program.h"
#include "script/core/wyxlog.h"
#include "script/parser/calc.h"

// Builds statements from text: a node is made first, then each expression text is copied into
// module storage and parsed for that node into a value list. Stmt, Move and If share this path
// through Made, Expr and TextList. Local declares a variable and registers its name in the method,
// while Take relocates an existing node.
std::string TargetName(std::string_view name) {
  std::string out(name);
  std::replace(out.begin(), out.end(), '\x96', '_');
  return out;
}

bool TextList(QYFRE* m, QYOPR* node, std::string_view text, QYVEL*& list) {
  list = nullptr;
  char* copy = CopyTextQYFRE(m, text);
  if (!copy) {  // more than a node block holds (the update terms of a record of thousands of fields)
    const std::string why = TooLongForNode("текст выражения"_w);
    LogWyx("Error * FormText. [" + std::string(PView(m->nam)) + "] " + why);
    if (m->prg) ErrModPRG(m->prg, m, node ? node->inl : 0, why);
    return false;
  }
  return PCalcWyx(m, nullptr, copy, node, list, -1, static_cast<std::int32_t>(text.size()));
}

// A text too long for a node block gives nil just as an empty one does, but TextList has by then
// logged the error.
QYVEL* FormText::Expr(QYOPR* node, std::string_view text) {
  QYVEL* list = nullptr;
  if (!text.empty()) TextList(m, node, text, list);
  return list;
}

namespace {

// Without before, owner and then choose the list; with before, both are ignored and the place
// comes from that node alone.
QYOPR* Made(QYFRE* m, int kind, QYOPR* owner, bool then, QYOPR* before) {
  if (!before) return ConstrOPR(m, kind, owner, then);
  QYOPR* n = ForOpr(m, before, kind);
  Incl(n->ste, oprCMP);
  return n;
}

}  // namespace

QYOPR* FormText::Stmt(QYOPR* owner, std::string_view text, bool then, QYOPR* before) {
  QYOPR* s = Made(m, oprSMP, owner, then, before);
  if (s) s->cel = Expr(s, text);
  return s;
}

QYOPR* FormText::Move(QYOPR* owner, std::string_view target, std::string_view value, bool then, QYOPR* before) {
  QYOPR* s = Made(m, oprMOV, owner, then, before);
  if (!s) return nullptr;
  auto* mv = As<QYMOV>(s);
  // A plain name such as "y" is stored as the target name; "Grid.SrcO" contains a dot, so it is
  // parsed into a value list instead.
  if (target.find_first_of(".^([") == std::string_view::npos) mv->vrn = BslStr(m, target);
  else mv->vel = Expr(s, target);
  s->cel = Expr(s, value);
  return s;
}

QYOPR* FormText::If(QYOPR* owner, std::string_view condition, bool then, QYOPR* before) {
  QYOPR* s = Made(m, oprIFU, owner, then, before);
  if (s) s->cel = Expr(s, condition);
  return s;
}

QYDEC* FormText::Local(QYPRO* method, std::string_view name, std::string_view type) {
  auto* d = As<QYDEC>(AddDEC(m, method, true));
  d->ktyp = pvtVAR;
  d->nam = BsoStr(m, name);
  d->tps = BsoStr(m, type);
  d->pro = method;
  RegNameIn(m, method->nms, name.data(), static_cast<std::int32_t>(name.size()), d, PNMT_Var);
  return d;
}

void FormText::Take(QYOPR* owner, QYOPR* node) {
  MoveOPR(node, owner, true, true);
  // Clearing the flag is what makes a node hidden earlier show again.
  Excl(node->ste, oprHID);
}
