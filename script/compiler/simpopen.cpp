// The short statements over local table files (see special.h):
//   CREATE [WRITE] path : S H [(options)]   CreateUbnF(path, Addr(ffS), H, options or 1, [])
//   TEMP [WRITE] path : S H [(options)]     TempUbnF(...), the same arguments
//   LC [WRITE] path : S H [(options)]       LCUbnF(path, Addr(ffS), H, writee or readd, options or 1, [])
//   CLOSE H, CLOSE expression               CloseUbn(H)
// all routines of the module UBINA. A statement that fails keeps its list.
#include <string>

#include "foundation/cp1251.h"
#include "foundation/numtext.h"
#include "foundation/strings.h"
#include "script/compiler/bind.h"
#include "script/compiler/expr.h"
#include "script/compiler/special.h"
#include "script/core/wyxlog.h"
#include "script/parser/lookup.h"

namespace {

constexpr std::string_view kModule = "UBINA";

// A short statement's word and the routine it becomes.
struct Form {
  std::string_view word, routine;
};
constexpr Form kForms[] = {{"CREATE", "CreateUbnF"}, {"TEMP", "TempUbnF"}, {"LC", "LCUbnF"}, {"CLOSE", "CloseUbn"}};

// Compiles one short statement over a local table file.
class OpenRun {
 public:
  OpenRun(QYFRE* m, QYOPR* s, QYUSM* ubina, std::string_view routine)
      : m_(m), s_(s), ubina_(ubina), routine_(routine) {}

  bool Fail(const std::string& text) {
    LogWyx("Warning * SimpOpen.[" + std::string(PView(m_->nam)) + "] " + text);
    return ok_ = false;
  }

  // CLOSE H or CLOSE expression.
  bool Close(QYVEL*& list) {
    QYVEL* rest = list->nxt;
    QYVEL* handle = nullptr;
    if (rest->typ == tyvNAM && !rest->nxt) {
      if (!Handle(rest)) return false;
      handle = rest;
    } else {
      // compiled as a list of its own, then linked back
      list->nxt = nullptr;
      rest->prv = nullptr;
      const bool ok = CompileVEL(m_, s_, rest, 0);
      list->nxt = rest;
      rest->prv = list;
      if (!ok) return ok_ = false;
    }
    TCallVEL call(m_, routine_, ubina_);
    if (handle) call.CopyOne(handle);
    else call.Copy(rest);
    Replace(list, call);
    return true;
  }

  // CREATE, TEMP and LC.
  bool Open(QYVEL*& list) {
    QYVEL* e = list->nxt;
    bool write = false;
    if (e->typ == tyvNAM && SameKWS(VText(e), "WRITE")) {
      write = true;
      e = e->nxt;
    }
    QYVEL *path = e, *pathEnd = nullptr, *handle = nullptr, *options = nullptr;
    QYOPR* type = nullptr;
    int state = 0;
    for (; e && ok_; e = e->nxt) {
      if (state == 0) {
        if (e->typ != tyvDCC) continue;
        if (e == path) return Fail("перед : нет пути ..."_w);
        pathEnd = e->prv;
        state = 1;
      } else if (e->typ == tyvCPC) {
        if (state != 3) return Fail("скобки относятся непонятно к чему"_w);
        if (!e->bot) return Fail("пустые скобки"_w);
        options = e;
        state = 4;
      } else if (e->typ != tyvNAM) {
        return Fail("не слово, а "_w + StrInt(e->typ) + " ...");
      } else if (state == 1) {
        std::string text;
        if (!StructureVEL(m_, s_, e, false, type, text)) return Fail(text);
        state = 2;
      } else if (state == 2) {
        if (!Handle(e)) return Fail("рукоятка ?!"_w);
        handle = e;
        state = 3;
      } else {
        return Fail("слово ["_w + std::string(VText(e)) + "] относится непонятно к чему"_w);
      }
    }
    if (!handle) Fail("Не определена рукоятка источника"_w);
    if (!type) Fail("Не определена структура записей источника"_w);
    if (!pathEnd) Fail("Не определено выражение инициализации пути файла"_w);
    if (!ok_) return false;
    TCallVEL call(m_, routine_, ubina_);
    call.Copy(path, pathEnd);
    call.Name("Addr");
    SubVELNam(call.Then(tyvCPC), PView(BslStr(m_, "ff" + std::string(PView(As<QYTYP>(type)->nam)))));
    call.CopyOne(handle);
    if (routine_ == "LCUbnF") call.Name(write ? "writee" : "readd");
    if (options) call.Copy(options->bot);
    else call.Number("1");
    call.Element(tyvCPQ);
    Replace(list, call);
    return true;
  }

 private:
  bool Handle(QYVEL* e) {
    QYHND h;
    std::string text;
    return HandleVEL(m_, s_, e, false, "не найдена рукоятка "_w, h, text) || Fail(text);
  }

  // The call takes the statement's list; the old list is released.
  static void Replace(QYVEL*& list, const TCallVEL& call) {
    QYVEL* old = list;
    list = call.call();
    FreeVELs(old);
  }

  QYFRE* m_;
  QYOPR* s_;
  QYUSM* ubina_;
  std::string_view routine_;
  bool ok_ = true;
};

}  // namespace

bool SimpOpen(QYFRE* m, QYOPR* s, QYVEL*& list, bool& ok) {
  QYVEL* first = list;
  if (!first || first->typ != tyvNAM || !first->nxt) return false;
  const QYVEL* next = first->nxt;
  const Form* form = nullptr;
  for (const Form& f : kForms) {
    // a statement rewritten before is one of the calls
    if (next->typ == tyvCPC && first->mds && VText(first) == f.routine && SameKWS(PView(first->mds->nam), kModule)) {
      ok = true;
      return true;
    }
    if (SameKWS(VText(first), f.word)) form = &f;
  }
  if (!form || !(next->typ == tyvNAM || (next->typ == tyvSTR && form->word != "CLOSE"))) return false;
  QYUSM* ubina = UsedModuleNamed(m, kModule);
  OpenRun run(m, s, ubina, form->routine);
  ok = false;
  if (!ubina) {
    run.Fail("Модуль ["_w + std::string(kModule) + "] с процедурами открытия/закрытия не подключен"_w);
    return true;
  }
  bool top;
  QYNME* proc = wyxFindO(m, UpStr(form->routine), s, top, false);
  if (!proc) {
    run.Fail("Не найдена процедура ["_w + std::string(form->routine) + "] в модуле ["_w + std::string(kModule) + "]");
    return true;
  }
  CompileNameX(proc);
  ok = form->word == "CLOSE" ? run.Close(list) : run.Open(list);
  return true;
}
