// Selection generator of data structures (see genselect.h): the alias walk with
// its field step (plain, foreign-key, enumeration, record and "*" fields, link
// paths), WHERE normalisation, the co-structure and extractKern S.
#include "script/parser/genselect.h"

#include <chrono>
#include <string>
#include <string_view>

#include "foundation/cp1251.h"
#include "foundation/fisa.h"
#include "foundation/numtext.h"
#include "script/core/builders.h"
#include "script/core/datadesc.h"
#include "script/core/fieldwalk.h"
#include "script/core/forms.h"
#include "script/core/wyxlog.h"
#include "script/parser/genfisa.h"
#include "script/parser/genvel.h"
#include "script/parser/lookup.h"

namespace {

std::string Str(PSTR s) { return std::string(PView(s)); }
std::int32_t Len(std::string_view s) { return static_cast<std::int32_t>(s.size()); }
// An alias flagged dcaBDS counts as incomplete: its field walk stops, and a key or path that leads
// to it makes the alias using it incomplete too.
bool Bds(const QYDDA* a) { return InSet(a->flg, dcaBDS); }
// Constants and switched-off declarations are no columns. The alias walk, the co-structure and
// extractKern share this test, so a change here moves all three together.
bool IsField(const QYOPR* c) { return c->typ == oprDEC && !IsOprOff(c) && As<QYDEC>(c)->ktyp != pvtCNS; }
std::string Ref(const void* p) { return std::string(PtrHexH(p).view()); }

// Generates the SELECT of one record type.
struct Sel {
  QYFRE* m;
  QYTYP* t;  // the type generated for (T)
  QYREX* ext;
  std::string s;  // its name
  // Number 1 stands for the alias's own table, which plain fields are selected from. Joined tables
  // take ++from, so the first join gets 2.
  std::int32_t from = 1;  // the FROM counter of the alias being filled
  // Nested records add to the same count, and Aliases sets it back to 0 for each alias it walks.
  std::int32_t visits = 0;  // declarations the alias's field walk has taken

  // Writes to the log and, when the module belongs to a program, to its error list, at the line of
  // the given node or else of the type. The bracketed module and type prefix goes to the log text
  // only.
  void Warn(const QYOPR* at, const std::string& text, bool named = true) const {
    LogWyx("Warning * GenSelectTYP. " + (named ? "[" + Str(m->nam) + "." + s + "] " : std::string()) + text);
    if (m->prg) ErrModPRG(m->prg, m, at ? at->inl : t->inl, text);
  }
  // The co-structure condition: the alias describes T itself, before the first
  // SQL alias was walked, and T is no class.
  bool CoCondition(const QYDDA* a) const {
    // Aliases sets typSSU once the first alias's fields were walked. Without that test a type with
    // two such aliases would get its co-structure fields twice.
    return ext && a->rct == t && !InSet(t->kste, typSSU) && !InSet(t->kste, typCLS);
  }
  // A co-structure field named name with the type part of source.
  QYDEC* CoField(const QYOPR* source, std::string_view name) {
    // The first field creates the co-structure's name (byte 0x96 before the type's name) and its
    // name table. Callers that use the result come here with ext set, so they need no null check.
    if (!ext) return nullptr;
    if (!ext->csn) ext->csn = BsoStr(m, "\x96" + s);
    if (!ext->nms) ext->nms = new TQYNam;
    // The list works on copies of the head and tail, so both must be stored back after AddGenDEC
    // or the new field would be lost from the chain.
    QYGDL list{ext->gdf, ext->gdl};
    auto* d = As<QYDEC>(AddGenDEC(m, list));
    ext->gdf = list.fir;
    ext->gdl = list.lst;
    CopyTypDEC(m, source, d);
    d->nam = BsoStr(m, name);
    d->own = t;
    QYNME* e;
    // The name is bound to the field only if DeclName accepts it; the field stays in the list
    // either way.
    if (DeclName(m, ext->nms, name.data(), Len(name), d, PNMT_Var, e, false)) e->adx = d;
    return d;
  }
  // Adds one column to the alias's select list: nam is the column text, num the FROM number of its
  // table (0 for a constant), and name the result name, prefix included.
  QYDSF* Select(QYDDA* a, std::string_view nam, std::int32_t num, const std::string& name, QYDEC* d) {
    QYDSF* f = AddQYDSF(m, a->sel, BsoStr(m, nam), num, BsoStr(m, name));
    f->dex = d;
    f->neo = d->dsf;
    return f;
  }
  // Joins one more table and gives it the next FROM number.
  void FromEntry(QYDDA* a, const std::string& name, QYDDA* target) {
    AddQYDSE(m, a->fro, BsoStr(m, name), target)->num = ++from;
  }

  // The foreign-key field D (lbtGDRKEY) joins its target's table.
  void ForeignKey(QYDEC* d, const QYDFKL* k, QYDDA* a, const std::string& name) {
    const QYLID* l = d->itf->lid;
    const std::string dn = Str(d->nam);
    if (!l) {
      // A missing link is only reported. The alias stays complete and gets no join for this field.
      Warn(d, "отсутствует связь поля справочника ["_w + s + "." + dn + "] с данными"_w);
      return;
    }
    QYDDA* target = nullptr;
    const QYDFK* fk = FindQYDFK(k, d);
    if (l->ali) {
      // When the link names an alias, that alias is the target and must be complete. A key tree
      // entry is still required, and it supplies the target when the link's name was not bound to
      // an alias.
      target = InSet(l->ste, lidALI) ? static_cast<QYDDA*>(l->hil) : nullptr;
      if (target && Bds(target)) {
        Warn(d, "foreign key - наследование dcaBDS (ali#NIL) "_w + dn + " ?!");
        Incl(a->flg, dcaBDS);
        return;
      }
      if (!fk) {
        Warn(d, "foreign key - нет источника вн. ключа "_w + dn + " " + Str(l->ali) + " ?!");
        Incl(a->flg, dcaBDS);
        return;
      }
      if (!target) target = fk->ald;
    } else {
      if (!fk) {
        Warn(d, "foreign key - нет источника вн. ключа "_w + dn + " ?!");
        Incl(a->flg, dcaBDS);
        return;
      }
      target = fk->ald;
      if (target && Bds(target)) {
        Warn(d, "foreign key - наследование dcaBDS "_w + dn + " ?!");
        Incl(a->flg, dcaBDS);
        return;
      }
    }
    if (!target) return;
    FromEntry(a, name, target);
    // Joining needs the target's primary key field, so a record type without one makes the alias
    // incomplete although the FROM entry was already added.
    if (target->rct && !As<QYTYP>(target->rct)->pme) {
      Warn(d, "foreign key - нет поля первичного ключа структуры "_w + Str(As<QYTYP>(target->rct)->nam) +
                  " представления "_w + Str(target->nam));
      Incl(a->flg, dcaBDS);
    }
  }

  // The table a link leads to through the key tree: the entry's alias, or the
  // alias named by the first link of the entry's declaration.
  QYDDA* KeyTable(const QYDFK* fk, std::string& text) {
    // Returns nil when no table is found, and appends to text the reason for each step that
    // failed, for the log line Path writes.
    if (fk->ald) return fk->ald;
    text += "/fk^.ald=NIL";
    if (fk->ali) return nullptr;
    text += "/fk^.ali=NIL";
    const auto* kd = As<const QYDEC>(fk->dec);
    const QYLID* first = kd && kd->itf ? kd->itf->lid : nullptr;
    if (!first || !InSet(first->ste, lidALI)) {
      text += "/~lidALI";
      return nullptr;
    }
    return static_cast<QYDDA*>(first->hil);
  }

  // A field of a type name with links: the path of tables to the last link's field.
  void Path(QYDEC* d, const QYDFKL* k, QYDDA* a, const std::string& name) {
    // The first link gives the first table, each middle link joins another through a foreign key,
    // and the last names the column. Three links a-b-c join two tables and select c from the
    // second; a single link joins its table and selects from it. The trace in text is logged if
    // the alias ends incomplete.
    std::string text = "nodes: ";
    QYDDA* table = nullptr;
    QYDSE* entry = nullptr;
    bool ok = true;
    const QYLID* last = nullptr;
    int n = 0;
    for (const QYLID* l = d->itf->lid; l && ok; l = l->nxt, ++n) {
      if (n >= kSelectLinkMax) {
        text += "/>" + std::to_string(kSelectLinkMax);
        ok = false;
        break;
      }
      const auto* srh = l->srh ? As<const QYTYP>(l->srh) : nullptr;
      if (n) text += "-";
      text += Str(l->sru) + "(" + Ref(srh) + "." + (srh && srh->pkn ? Str(srh->pkn) : "") + ").";
      // The link's hil is an alias when lidALI is set and a declaration otherwise, so this flag
      // must be tested before each cast.
      QYDEC* tf = l->hil && !InSet(l->ste, lidALI) ? As<QYDEC>(static_cast<QYOPR*>(l->hil)) : nullptr;
      if (l->ali) text += Str(l->ali) + "(" + Ref(l->hil) + "." + (tf ? Str(tf->nam) : "") + ")";
      else text += "ali=NIL";
      last = l;
      if (!l->nxt && table) break;  // the last link names the field of the current table
      QYDDA* next = nullptr;
      if (n == 0) {
        // A decLNK field does not take its first table from the link's alias directly; it goes
        // through the foreign key tree instead.
        if (!InDec(d->kste, decLNK) && InSet(l->ste, lidALI)) {
          next = static_cast<QYDDA*>(l->hil);
        } else if (!a->dfl) {
          text += "/ta.dfl=NIL(stru.dfl=" + Ref(t->dfl) + ")";
        } else if (const QYDFK* fk = FindQYDFK(k, d); !fk) {
          text += "/fk=NIL";
        } else {
          next = KeyTable(fk, text);
        }
      } else {
        text += "/ali.stru=stru->" + std::string(table->rct == l->srh ? "True" : "False");
        // A middle link must belong to the record type of the table reached so far, otherwise its
        // field could not be looked up in that table's keys.
        if (table->rct != l->srh) {
          ok = false;
          break;
        }
        if (!table->dfl) {
          text += "/xdfl=NIL";
        } else if (const QYDFK* fk = FindQYDFK(table->dfl, tf); !fk) {
          text += "/xfk=NIL";
        } else if (!(next = fk->ald)) {
          text += "/yfk^.ald=NIL";
        }
      }
      if (!next || Bds(next)) {
        ok = false;
        break;
      }
      text += "/tbl->" + (next->tbl ? Str(next->tbl->nam) : std::string());
      bool added;
      // The first table is registered at the root of the path tree, later ones below the previous
      // entry. A table already registered there is reused, and only a new one takes a FROM number,
      // so fields that share the start of a path share its joins.
      if (!entry) {
        if (!a->fro->pkf) a->fro->pkf = NewQYDSL(m);
        entry = RegQYDSET(m, a->fro->pkf, next, added);
      } else {
        entry = RegQYDSEN(m, entry, l->ali ? l->ali : BsoStr(m, ""), added, next);
      }
      if (added) entry->num = ++from;
      table = next;
      if (!l->nxt) break;
    }
    // Taken again from the last link seen, because the loop's own tf is out of scope. It stays nil
    // when that link names an alias.
    const QYDEC* tf = last && last->hil && !InSet(last->ste, lidALI) ? As<const QYDEC>(static_cast<const QYOPR*>(last->hil)) : nullptr;
    if (ok && entry && last && last->ali) {
      QYDSF* f = Select(a, PView(last->ali), entry->num, name, d);
      f->abt = tf ? tf->abt : nullptr;
    } else {
      Incl(a->flg, dcaBDS);
    }
    if (InDec(d->kste, decLNK)) text = "link-" + text;
    const std::string head = "Warning * GenSelectTYP. [" + Str(m->nam) + "." + s + "]  select-warning, field " + name + ": [" +
                             Str(d->tps) + "] ";
    if (Bds(a)) LogWyx(head + text);
    // The co-structure field needs only the type of the path's end field, so it is added even when
    // the path failed to reach a table.
    if (CoCondition(a)) {
      if (tf) CoField(tf, Str(d->nam));
      else LogWyx(head + text + " нет оконечного поля для _структуры"_w);
    }
  }

  // The field step: D with the key tree K into alias A under the prefix P.
  void Field(QYDEC* d, const QYDFKL* k, QYDDA* a, const std::string& prefix, int depth) {
    // The order of the cases matters: a basic type first, then a bound type, then an unbound type
    // name, with or without links. Failures of the type itself set typBDS, which stops the walk of
    // the whole type; failures of a source set dcaBDS on the alias.
    if (!d->itf) return;
    const std::string name = prefix + Str(d->nam);
    // Declaration 65535 is still taken; the next one marks the type incomplete, which ends the
    // enclosing walks as well.
    if (++visits > kFisaFieldMax) {
      Incl(t->kste, typBDS);
      Warn(d, "field " + name + ": в записи больше "_w + std::to_string(kFisaFieldMax) + " полей"_w);
      return;
    }
    const bool co = CoCondition(a);
    if (d->fbt) {
      Select(a, name, 1, name, d);
      if (co) CoField(d, name);
      if (d->lbt == lbtGDRKEY) ForeignKey(d, k, a, name);
    } else if (QYOPR* b = d->abt) {
      // The record field itself enters the co-structure before its members do, since the nested
      // walk meets the same condition and adds them under their prefixed names.
      if (co) CoField(d, name);
      if (b->typ == oprENU) {
        Select(a, name, 1, name, d)->abt = b;
      } else if (b->typ == oprTYP && b != t && depth + 1 < kFisaNestMax) {  // T and the records on the way count
        // Members get the field's name as prefix: field x of record field p becomes p_x. Fields of
        // T start at depth 0, so the deepest walk runs at depth 99, which makes 100 record types
        // with T.
        Walk(As<QYTYP>(b), a, name + "_", depth + 1);
        if (InSet(As<QYTYP>(b)->kste, typBDS)) Incl(t->kste, typBDS);
      } else if (b->typ == oprTYP && b != t) {
        Incl(t->kste, typBDS);
        Warn(d, "field " + name + ": запись вложена глубже "_w + std::to_string(kFisaNestMax));
      } else {
        // Reached by a field of T's own type too, which would otherwise be flattened without end.
        Incl(t->kste, typBDS);
        Warn(d, "field " + name + ": abt-type=" + std::to_string(b->typ) + " ?!");
      }
    } else if (!d->tps) {
      Incl(t->kste, typBDS);
      Warn(d, "field " + name + ": tps=NIL ?!");
    } else if (!d->itf->lid) {
      if (PView(d->tps) == "*") {
        if (d->itf->vct) return;
        // The constant column belongs to no table, hence number 0. In the co-structure it becomes
        // a string, because the copied type name is "*" and names no type.
        Select(a, "CAST('+BZAP+BZAP+' as string(1))", 0, name, d);
        if (co) {
          QYDEC* c = CoField(d, name);
          c->fbt = fbtStrn;
          c->zsv = 0;
          c->tps = nullptr;
        }
      } else {
        // Only logged: the field is left out of the select list and the alias stays complete.
        LogWyx("  field " + name + ": [" + Str(d->tps) + "] init=NIL ?! warning");
      }
    } else {
      Path(d, k, a, name);
    }
  }

  // The fields of a nested record type R into the alias being filled.
  void Walk(QYTYP* r, QYDDA* a, const std::string& prefix, int depth) {
    if (InSet(r->kste, typBDS)) {
      Warn(r, "неполные данные по структуре "_w + Str(r->nam));
      return;
    }
    // Foreign keys of the nested fields are looked up in the nested record's own key tree, not in
    // the alias's.
    const QYDFKL keys{r->dfl};
    for (QYOPR* c = r->fir; c && !InSet(t->kste, typBDS) && !Bds(a); c = c->nxtO)
      if (IsField(c)) Field(As<QYDEC>(c), &keys, a, prefix, depth);
  }

  // The WHERE text: runs of blanks outside double quotes become one blank and
  // byte 0x96 becomes '_'; a changed text becomes the alias's own.
  static void NormaliseWhere(QYDDA* a) {
    // For example a  =  "x  y" becomes a = "x  y": the blanks between the double quotes stay.
    // Single quotes do not protect anything.
    if (!a->wes || a->wez <= 0) return;
    const std::string_view w(a->wes, static_cast<std::size_t>(a->wez));
    std::string out;
    bool quoted = false;
    for (char c : w) {
      if (c == '"') quoted = !quoted;
      if (!quoted && c == ' ' && !out.empty() && out.back() == ' ') continue;
      out += !quoted && c == '\x96' ? '_' : c;
    }
    if (out != w) SetWesDDA(a, out);
  }

  void Aliases() {
    if (InSet(t->kste, typBDS)) {
      Warn(t, "неполные данные по структуре "_w + s);
      return;
    }
    QYDDA* a = t->aliL;
    // aliL is walked back through prv to the first alias, at most 1048576 steps.
    for (int guard = 0; a && a->prv && guard < 1 << 20; ++guard) a = a->prv;  // in order of declaration
    for (; a; a = a->nxt) {
      if (!InSet(a->flg, dcaSQL)) continue;
      if (Bds(a)) {
        Warn(t, "неполные данные по источнику "_w + Str(a->nam));
        continue;
      }
      // Each SQL alias gets a constant named Select plus its name, public if the type is. If the
      // name is taken, that is reported and the alias is still processed.
      const std::string scn = "Select" + Str(a->nam);
      a->scn = BsoStr(m, scn);
      QYNME* e;
      if (DeclName(m, m->nms, scn.data(), Len(scn), nullptr, PNMT_Const, e, InSet(t->ste, oprPBL))) {
        auto* d = As<QYDEC>(NOprDCL(m, t));
        d->nam = a->scn;
        d->ktyp = pvtCNS;
        d->inl = t->inl;
        if (InSet(t->ste, oprPBL)) Incl(d->ste, oprPBL);
        SetOwoDEC(d, t->own, e);
        e->adx = d;
      } else {
        Warn(t, "[" + scn + "] уже есть"_w);
      }
      // A cursor alias gets no generated select list or joins; only its WHERE text is normalised.
      if (InSet(a->flg, dcaCUR)) {
        NormaliseWhere(a);
        continue;
      }
      a->sel = NewQYDSH(m);
      a->fro = NewQYDSL(m);
      from = 1;
      visits = 0;
      // The cost of the walk is charged before it starts. When that is refused, the flag keeps the
      // field loop below from running at all, and the failure branch after it ends the method.
      if (std::string why; !SpendFieldWalk(m, t->fir, kFisaNestMax, s, why)) {  // the alias stays incomplete
        Warn(t, why);
        Incl(a->flg, dcaBDS);
      }
      for (QYOPR* c = t->fir; c && !Bds(a); c = c->nxtO) {
        if (!IsField(c)) continue;
        Field(As<QYDEC>(c), a->dfl, a, "", 0);
        if (InSet(t->kste, typBDS)) LogWyx("    Dcl " + Str(As<QYDEC>(c)->nam) + " -> typBDS");
        else if (Bds(a)) LogWyx("    Dcl " + Str(As<QYDEC>(c)->nam) + " -> dcaBDS");
        if (InSet(t->kste, typBDS) || Bds(a)) break;
      }
      Incl(t->kste, typSSU);
      if (Bds(a) || InSet(t->kste, typBDS)) {
        // One incomplete alias ends the generation: the aliases after it are marked as well, so
        // none of them can pass for complete.
        for (QYDDA* later = a; later; later = later->nxt) Incl(later->flg, dcaBDS);
        return;
      }
      NormaliseWhere(a);
      if (a->ord && PView(a->ord).find('\x96') != std::string_view::npos) {
        std::string ord(PView(a->ord));
        for (char& c : ord)
          if (c == '\x96') c = '_';
        a->ord = BsoStr(m, ord);
      }
    }
  }

  // Step 3: the co-structure of a typFIN record from its interface fields.
  void CoStructure() {
    // Assumed at first, then withdrawn when a field takes its type from a link's declaration or is
    // a record that lacks typKEQ itself.
    Incl(t->kste, typKEQ);
    for (QYOPR* c = t->fir; c; c = c->nxtO) {
      if (!IsField(c)) continue;
      auto* d = As<QYDEC>(c);
      if (!d->itf || d->fbt) continue;
      if (!d->abt) {
        const QYLID* l = d->itf->lid;
        while (l && l->nxt) l = l->nxt;  // the last link names the field: a list the parse made, as long as its text
        const QYOPR* src = l && l->hil && !InSet(l->ste, lidALI) ? static_cast<const QYOPR*>(l->hil) : nullptr;
        if (src && src->typ == oprDEC) {
          CoField(src, Str(d->nam));
          Excl(t->kste, typKEQ);
          continue;
        }
        QYDEC* f = CoField(d, Str(d->nam));
        // Nothing is known about the field's type here, so it becomes a string.
        if (!f->fbt && !f->abt) {
          f->fbt = fbtStrn;
          f->zsv = 0;
          f->tps = nullptr;
        }
      } else if (d->abt->typ == oprTYP && !InSet(As<QYTYP>(d->abt)->kste, typKEQ)) {
        Excl(t->kste, typKEQ);
      }
    }
  }

  // Step 5: extractKern S(var Src: co-structure; var Rcv: S).
  void ExtractKern() {
    const std::string name = "extractKern" + s;
    const bool pub = InSet(t->ste, oprPBL);
    QYOPR* p = AftPRO(m, t, BsoStr(m, name));
    // Storing the procedure keeps GenSelectTYP from generating it a second time.
    ext->xkp = p;
    if (pub) Incl(p->ste, oprPBL);
    QYNME* e;
    if (DeclName(m, m->nms, name.data(), Len(name), p, PNMT_Proc, e, pub)) e->adx = p;
    RegNameIn(m, As<QYPRO>(p)->nms, name.data(), Len(name), p, PNMT_SelfP);
    for (auto [par, type] : {std::pair<const char*, PSTR>{"Src", ext->csn}, {"Rcv", t->nam}})
      AddParPRO(m, p, BslStr(m, par), 0, type)->ste |= 1u << pabVAR;
    // «Src.F» as a value list after e (or as group's first element when e is nil)
    auto field = [&](QYVEL* group, QYVEL* e, const char* rec, const std::string& f) {
      QYVEL* v = e ? GvAdd(m, e, tyvNAM, rec) : GvPut(m, SubVEL(group, tyvNAM), tyvNAM, rec);
      return GvAdd(m, GvAdd(m, v, tyvFLD, "."), tyvNAM, f);
    };
    for (QYOPR* c = t->fir; c; c = c->nxtO) {
      if (!IsField(c) || !As<QYDEC>(c)->itf) continue;
      auto* d = As<QYDEC>(c);
      const std::string f = Str(d->nam);
      const bool record = d->abt && d->abt->typ == oprTYP;
      // Only fields of a basic, enumeration or record type are copied; a field known by its type
      // name alone has no statement here.
      if (!d->fbt && !(d->abt && d->abt->typ == oprENU) && !record) continue;
      // Three forms arise: Rcv.f := Src.f for a single value, extractKernPt(Src.p,Rcv.p) for a
      // record of type Pt, and Move(Src.a,Rcv.a,SizeOf(Rcv.a)) for an array.
      if (!record && !d->dim) {
        QYOPR* mv = ConstrMOV(m, p, true, tyvNAM, nullptr);
        if (!mv) continue;
        GvPut(m, As<QYMOV>(mv)->vel, tyvNAM, "Rcv");
        GvAdd(m, GvAdd(m, As<QYMOV>(mv)->vel, tyvFLD, "."), tyvNAM, f);
        GvPut(m, mv->cel, tyvNAM, "Src");
        GvAdd(m, GvAdd(m, mv->cel, tyvFLD, "."), tyvNAM, f);
        continue;
      }
      const std::string callee = record ? "extractKern" + Str(As<QYTYP>(d->abt)->nam) : "Move";
      QYOPR* call = ConstrSMP(m, p, true, BsoStr(m, callee));
      if (!call) continue;
      QYVEL* g = GvAdd(m, call->cel, tyvCPC, "(");
      QYVEL* v = field(g, nullptr, "Src", f);
      v = field(g, GvComma(m, v), "Rcv", f);
      if (!record) {
        QYVEL* size = GvAdd(m, AppVELStf(GvComma(m, v), 5), tyvCPC, "(");  // SizeOf(Rcv.F)
        field(size, nullptr, "Rcv", f);
      }
    }
  }
};

}  // namespace

void GenSelectTYP(QYFRE* m, QYOPR* type) {
  const auto start = std::chrono::steady_clock::now();
  auto* t = As<QYTYP>(type);
  // Classes and typFOS types are not read as having a QYREX in ctr, so ext is nil and they get
  // neither co-structure nor extractKern.
  auto* ext = !InSet(t->kste, typCLS) && !InSet(t->kste, typFOS) ? static_cast<QYREX*>(t->ctr) : nullptr;
  Sel g{m, t, ext, Str(t->nam), 1};
  if (InSet(t->kste, typVDS) || t->csd) {
    g.Aliases();
    // The descriptor is generated once, guarded by typFSA, and also when the aliases turned out
    // incomplete.
    if (!InSet(t->kste, typFSA)) GenFisaTYP(m, type);
  }
  // Skipped when the alias walk has already filled the generated field list.
  if (InSet(t->kste, typFIN) && ext && !ext->gdf) g.CoStructure();
  if (InSet(t->kste, typFIN) && ext) {
    for (QYOPR* c = ext->gdf; c; c = c->nxtO) {
      // An enumeration declared in another module needs that module among the co-structure's uses.
      const auto* d = As<QYDEC>(c);
      if (!d->fbt && d->abt && d->abt->typ == oprENU && d->abt->pam && d->abt->pam != m) GetUsmFor(m, ext->csu, d->abt->pam);
    }
    if (!ext->xkp) g.ExtractKern();
  } else {
    // Other types may have an extractKern procedure declared elsewhere in scope; if one is found
    // and a compiler is installed, it is compiled now.
    std::string up = "EXTRACTKERN" + g.s;
    bool top;
    QYNME* e = wyxFindO(m, up, type, top, false);
    if (e && e->typ == PNMT_Proc && e->adx && WyxGenCompile().ref) WyxGenCompile().ref(static_cast<QYOPR*>(e->adx));
  }
  if (m->prg) {
    m->prg->zcuGenSelect +=
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start).count();
    ++m->prg->cntGenSelect;
  }
}
