// Controls generated for record fields (see nitrec.h): the kind of control by
// the field's type, the question for enumerations, the descriptor and its
// system record.
#include "script/compiler/nitrec.h"

#include <string>
#include <string_view>

#include "foundation/cp1251.h"
#include "foundation/fisa.h"
#include "foundation/msgbox.h"
#include "foundation/strings.h"
#include "script/compiler/typytyp.h"
#include "script/core/fieldwalk.h"
#include "script/core/names.h"
#include "script/core/wyxlog.h"

namespace {

std::string Str(PSTR s) { return std::string(PView(s)); }
const std::string kEnd(kWyxBoxEnd);

// Generates the controls for the fields of one record of a class.
struct Nit {
  QYFRE* m;
  QYTYP* cls;
  // Receives the results: descriptors join its cdf/cdl list, their system records its ctf/ctl
  // list.
  QYCTB* ctb;
  // Silences the information boxes only; the enumeration question and the warnings still appear.
  bool quiet;

  std::string Caption() const { return Str(m->nam) + "." + Str(cls->nam); }
  // The name is upper-cased before the lookup; a class without a name table has no controls yet.
  bool Exists(const std::string& name) const { return cls->nms && cls->nms->GetName(UpStr(name)); }
  bool RadioGroup(const std::string& name) const {
    const std::string q = "Требуется добавить элемент управления для перечисляемого типа (enum)."_w + kEnd +
                          "Им может стать либо TComboBox либо TRadioGroup"_w + kEnd +
                          "Выбрать TRadioGroup в качестве элемента управления для ["_w + name + "] на форме "_w +
                          Str(m->nam) + "." + Str(cls->nam) + " ?" + kEnd + "(В противном случае создастся TComboBox)"_w + kEnd;
    return MessageOK(q, Caption());
  }

  // Makes at most one control for a field, or calls itself for the fields of a nested record.
  // Names are joined without a separator: field "x" of a record field "in" becomes "inx".
  void Field(QYDEC* d, const std::string& namePrefix, const std::string& pathPrefix, int depth) {
    // A record field without interface information is dropped here too, so its inner fields are
    // not visited.
    if (!d->itf) return;
    const std::string name = namePrefix + Str(d->nam);
    // Tested before the kind is chosen, so no question is asked about a control that already
    // exists.
    if (Exists(name)) return;
    QYDEI* info = d->itf;
    QYOPR* enu = d->abt && d->abt->typ == oprENU ? d->abt : nullptr;
    // With fbt zero, the name entry's kind tells a set (PNMT_Bits) from a plain enumeration
    // (PNMT_Enum).
    const std::int32_t kind = d->anm ? d->anm->typ : 0;
    TVFIN* t = nullptr;
    if (d->fbt == fbtBool) {
      t = NewTVFINTCheckBox(m, ctb->cdf, ctb->cdl, info);
    } else if (d->fbt == fbtDate) {
      t = NewTVFINTDateEdit(m, ctb->cdf, ctb->cdl, info);
    } else if (d->fbt == fbtBits || (!d->fbt && enu && kind == PNMT_Bits)) {
      t = NewTVFINTCheckListBox(m, ctb->cdf, ctb->cdl, info);
      // The enumeration is attached only when the type came from the declaration, that is, when
      // fbt is zero.
      t->enu = d->fbt ? nullptr : enu;
    } else if (d->fbt == fbtNums || (!d->fbt && enu && kind == PNMT_Enum)) {
      t = RadioGroup(name) ? NewTVFINTRadioGroup(m, ctb->cdf, ctb->cdl, info) : NewTVFINTComboBox(m, ctb->cdf, ctb->cdl, info);
      t->enu = d->fbt ? nullptr : enu;
    } else if (d->fbt) {
      // Takes each nonzero fbt left over, so the tests for bool, date, bits and nums must come
      // first.
      t = info->vct == 3 ? NewTVFINTGuider(m, ctb->cdf, ctb->cdl, info) : NewTVFINTEdit(m, ctb->cdf, ctb->cdl, info);
    } else if (d->abt && d->abt->typ == oprTYP) {
      // The displayed record's fields have depth 0, so a record field at depth 16 is not opened.
      // The record field itself gets no control.
      if (depth < kNitNestMax)
        for (QYOPR* c = As<QYTYP>(d->abt)->fir; c; c = c->nxtO)
          if (c->typ == oprDEC && !IsOprOff(c)) Field(As<QYDEC>(c), name, pathPrefix + Str(d->nam) + ".", depth + 1);
      return;
    } else if (enu) {
      ErrBoxWyx("", Caption());
      return;
    } else if (d->abt) {
      WarnBoxWyx("Nit. [" + Str(d->nam) + "] " + std::to_string(d->abt->typ) + " " + std::to_string(kind), Caption());
      return;
    } else if (d->dsp && As<QYDEC>(d->dsp)->itf) {
      // A field with no type of its own borrows the interface information of its dsp field, which
      // tfl below then names too.
      t = NewTVFINTGuider(m, ctb->cdf, ctb->cdl, As<QYDEC>(d->dsp)->itf);
    } else {
      WarnBoxWyx("Nit. ["_w + Str(d->nam) + "] - виртуальное поле, должно описываться в Fos-настройке"_w, Caption());
      return;
    }
    if (!quiet) {
      std::string fbt;
      FbtToConst(d->fbt, fbt);
      InfoBoxWyx("Nit. новый элемент управления ["_w + name + "] " + fbt + ", vct=" + VctText(info->vct), Caption());
      Incl(t->ste, noVisible);
    }
    t->nam = t->psn = BsoStr(m, name);
    QYSYC* s = AddQYSYC(m, ctb->ctf, ctb->ctl, t);
    Incl(s->ste, sycAFO);
    t->tfl = d->dsp ? d->dsp : d;
    if (d->piv && As<QYDEC>(d->piv)->itf) t->tvp = As<QYDEC>(d->piv)->itf->tvf;
  }
};

}  // namespace

bool NitAffordable(QYFRE* m, const QYOPR* formClass, const QYOPR* record) {
  std::string why;
  if (SpendFieldWalk(m, As<QYTYP>(record)->fir, kNitNestMax, PView(As<QYTYP>(record)->nam), why)) return true;
  TypyError(m, As<QYTYP>(formClass), why);
  return false;
}

bool NitRec(QYFRE* m, QYOPR* formClass, QYCTB* table, QYOPR* record, const std::string& namePrefix,
            const std::string& pathPrefix, bool quiet) {
  if (!record || record->typ != oprTYP || !table) return true;
  // Paid before the first control is made, so a refusal leaves the table unchanged.
  if (!NitAffordable(m, formClass, record)) return false;
  Nit n{m, As<QYTYP>(formClass), table, quiet};
  for (QYOPR* c = As<QYTYP>(record)->fir; c; c = c->nxtO)
    if (c->typ == oprDEC && !IsOprOff(c)) n.Field(As<QYDEC>(c), namePrefix, pathPrefix, 0);
  return true;
}
