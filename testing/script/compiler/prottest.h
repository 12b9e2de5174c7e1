// For tests of generated members: a member node printed as indented
// target-language text (headings, local variables, statements with their
// value lists by the expression writer), and a class of a program's module
// made by hand the way the class binding leaves it (ancestor, sections,
// published properties with their types, enumerations).
//
//   TProtClass k;  QYTYP* c = k.Class("TBox", nullptr);
//   k.Section(c, 6);  k.Prop(c, "Width", "NN", fbtLint);
//   ProtocolTYP(k.m, c);  ProtDump(member) == "procedure LoadPropsIn(...)\n  ..."
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

#include "foundation/fisa.h"
#include "script/core/builders.h"
#include "script/core/names.h"
#include "script/core/pastext.h"
#include "script/core/registry.h"
#include "testing/script/parser/parsetest.h"

inline std::string ProtVels(const QYVEL* list) {
  std::string s;
  if (list) VelToPas(list->ufr, list, false, s, 0);
  for (std::size_t at; (at = s.find("\r\n")) != std::string::npos;) s.erase(at, 2);  // one line a statement
  return s;
}

inline void ProtDumpTo(std::string& out, const QYOPR* n, int depth);

inline void ProtDumpList(std::string& out, const QYOPR* n, int depth) {
  for (; n; n = n->nxtO) ProtDumpTo(out, n, depth);
}

inline void ProtDumpTo(std::string& out, const QYOPR* n, int depth) {
  const std::string pad(static_cast<std::size_t>(depth) * 2, ' ');
  auto* any = const_cast<QYOPR*>(n);
  switch (n->typ) {
    case oprPRO: {
      const auto* p = As<QYPRO>(any);
      const bool fun = InSet(p->kste, proFUN);
      out += pad + (InSet(p->kste, proCLS) ? "class " : "") + (fun ? "function " : "procedure ") +
             std::string(PView(p->nam)) + "(";
      for (const QYPRA* a = p->frp; a; a = a->nxt) {
        if (a != p->frp) out += "; ";
        out += std::string(PView(a->nam)) + ": " + (InSet(a->ste, pabARO) ? "array of " : "") + std::string(PView(a->typ));
      }
      out += ")";
      if (fun) out += ": " + std::string(PView(p->tyr));
      out += "\n";
      ProtDumpList(out, p->fir, depth + 1);
      return;
    }
    case oprDEC: {
      const auto* d = As<QYDEC>(any);
      out += pad + "var " + std::string(PView(d->nam)) + ": " + std::string(PView(d->tps)) + "\n";
      return;
    }
    case oprMOV:
      out += pad + ProtVels(As<QYMOV>(any)->vel) + " := " + ProtVels(n->cel) + "\n";
      return;
    case oprFOR: out += pad + "while " + ProtVels(n->cel) + " do\n"; break;
    case oprIFU: out += pad + "if " + ProtVels(n->cel) + " then\n"; break;
    case oprCAS: out += pad + "case " + ProtVels(n->cel) + " of\n"; break;
    case oprCSA: out += pad + ProtVels(n->cel) + ":\n"; break;
    case oprWTH: out += pad + "with " + ProtVels(n->cel) + " do\n"; break;
    case oprBRK: out += pad + "Break\n"; return;
    default: out += pad + ProtVels(n->cel) + "\n"; return;
  }
  ProtDumpList(out, As<QYOWN>(any)->fir, depth + 1);
  if (n->typ == oprIFU && As<QYOWE>(any)->fer) {
    out += pad + "else\n";
    ProtDumpList(out, As<QYOWE>(any)->fer, depth + 1);
  }
}

inline std::string ProtDump(const QYOPR* n) {
  std::string out;
  ProtDumpTo(out, n, 0);
  return out;
}

// Classes, properties and enumerations of one program module.
struct TProtClass {
  explicit TProtClass(std::uint32_t programFlags = 0) : pm("", programFlags), m(pm.m) {}

  static std::int32_t Len(std::string_view s) { return static_cast<std::int32_t>(s.size()); }

  QYTYP* Class(std::string_view name, QYTYP* parent) {
    auto* t = As<QYTYP>(AddOPR(m, oprTYP, &m->fir, false, &m->lst));
    t->nam = BslStr(m, name);
    t->pam = m;
    Incl(t->kste, typCLS);
    t->nms = new TQYNam;
    auto* x = NewRec<QYCLD>(m);
    x->typ = t;
    x->prd = parent;
    t->ctr = x;
    RegNameIn(m, m->nms, name.data(), Len(name), t, PNMT_Type);
    return t;
  }
  static QYCLD* Ext(QYTYP* t) { return static_cast<QYCLD*>(t->ctr); }

  // A section line: 3 PRIVATE, 4 PROTECTED, 5 PUBLIC, 6 PUBLISHED.
  QYOPR* Section(QYTYP* t, std::int32_t code) {
    QYOPR* s = AddOPR(m, oprSMP, &t->fir, false, &t->lst);
    s->own = t;
    s->pam = m;
    s->vop = code;
    return s;
  }

  // A property with a type name; fbt for a standard type, else the type's entry.
  QYPOC* Prop(QYTYP* t, std::string_view name, std::string_view type, std::uint8_t fbt, QYNME* entry = nullptr,
              std::uint32_t flags = 1u << pccPSH) {
    auto* p = As<QYPOC>(AddOPR(m, oprPOC, &t->fir, false, &t->lst));
    p->own = t;
    p->pam = m;
    p->nam = BslStr(m, name);
    p->nao = BslStr(m, UpStr(name));
    if (!type.empty()) p->ktyp = BslStr(m, type);
    p->fbt = fbt;
    p->anm = entry;
    p->abt = entry ? static_cast<QYOPR*>(entry->adx) : nullptr;
    p->kste = flags;
    RegNameIn(m, t->nms, name.data(), Len(name), p, PNMT_Prop);
    if (InSet(flags, pccPSH)) {  // the published list as the type compiler builds it
      QYCLD* x = Ext(t);
      p->prv = x->ppl;
      (x->ppl ? x->ppl->nxt : x->ppf) = p;
      x->ppl = p;
    }
    return p;
  }
  // A redeclaration without type of an ancestor's property.
  QYPOC* Redeclare(QYTYP* t, std::string_view name, QYPOC* inherited, std::uint32_t flags = 1u << pccPSH) {
    QYPOC* p = Prop(t, name, "", 0, nullptr, flags);
    p->tpr = inherited;
    return p;
  }

  // An enumeration type and its entry (kind PNMT_Enum, or PNMT_Bits under the set's name).
  QYNME* Enum(std::string_view name, std::initializer_list<std::string_view> values, std::string_view setName = {}) {
    auto* e = As<QYENU>(AddOPR(m, oprENU, &m->fir, false, &m->lst));
    e->pam = m;
    e->nam = BslStr(m, name);
    for (std::string_view v : values) {
      auto* d = As<QYDEC>(AddDEC(m, e, false));
      d->ktyp = pvtELE;
      d->nam = BslStr(m, v);
      ++e->qen;
    }
    const std::string_view entry = setName.empty() ? name : setName;
    RegNameIn(m, m->nms, entry.data(), Len(entry), e, setName.empty() ? PNMT_Enum : PNMT_Bits);
    return m->nms->GetName(entry);
  }
  QYNME* Type(std::string_view name) { return m->nms->GetName(name); }

  // The generated member of the class by name.
  static QYOPR* Member(QYTYP* t, std::string_view name) {
    for (QYOPR* n = t->fir; n; n = n->nxtO)
      if (n->typ == oprPRO && PView(As<QYPRO>(n)->nam) == name) return n;
    return nullptr;
  }

  ProgramModule pm;
  QYFRE* m;
};
