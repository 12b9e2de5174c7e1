// The export settings tree (see expsettings.h).
#include "localdata/expsettings.h"

namespace {
// Reads export settings out of an object tree and hands them to the writers as typed values, with
// texts in code page 866. The level methods go through Level, which adds a missing child, so even
// a getter builds the path down to SETTINGS, WRITEDST or FIELDS. FieldCount looks levels up
// without creating them.
TObjeList* Level(TObjeList* parent, std::string_view name) {
  TObjeList* o = parent->GetObjek(name);
  return o ? o : parent->AddObj(name);
}
// Converts before cutting, so n counts bytes of code page 866; a longer text loses its tail
// without an error.
ShortStr Cut866(const std::string& text, std::size_t n) { return ShortStr(Win1251ToCp866(text).substr(0, n)); }
}  // namespace

// The root object bears the same name, but this level is a child beneath it.
TObjeList* TSettingsTree::SETTINGSTREE() { return Level(this, "SETTINGSTREE"); }
TObjeList* TSettingsTree::HEAD() { return Level(SETTINGSTREE(), "HEAD"); }
TObjeList* TSettingsTree::SETTINGS() { return Level(HEAD(), "SETTINGS"); }
TObjeList* TSettingsTree::WRITEDST() { return Level(SETTINGS(), "WRITEDST"); }
TObjeList* TSettingsTree::FIELDS() { return Level(HEAD(), "FIELDS"); }

TEnumEncodings TSettingsTree::GETENCODING() {
  return static_cast<TEnumEncodings>(SETTINGS()->GetValueNN("ENCODING"));
}

sOUTDATA TSettingsTree::GETOUTDATA() {
  TObjeList* s = SETTINGS();
  sOUTDATA o;
  o.DecimalSeparator = Cut866(s->GetValue("DECIMALSEPARATOR"), 1);
  o.yTRUE = Cut866(s->GetValue("yTRUE"), 8);
  o.yFALSE = Cut866(s->GetValue("yFALSE"), 8);
  // Letters and Decimal here hold for the whole tree; WriteBody replaces both per column with the
  // parts of SIZFLDDST.
  o.Letters = s->GetValueNN("Letters");
  o.Decimal = s->GetValueNN("Decimal");
  o.DateFormat = Cut866(s->GetValue("DateFormat"), 20);
  o.TimeFormat = Cut866(s->GetValue("TimeFormat"), 20);
  o.MomentFormat = Cut866(s->GetValue("MomentFormat"), 20);
  o.NameHead = Cut866(s->GetValue("NameHead"), 20);
  o.NameBody = Cut866(s->GetValue("NameBody"), 20);
  o.Separator = Cut866(s->GetValue("SEPARATOR"), 1);
  return o;
}

bEnumCorrectionErrorWrite TSettingsTree::GETSETTINGSDST() {
  // The order must follow TEnumCorrectionErrorWrite, since the index becomes the bit:
  // eCutFieldSize at index 3 sets 1 << 3 = 8.
  static const char* const names[] = {"eDisregardNotExistsField", "eDisregardEmptyNameField",
                                      "eDisregardErrorReadData",  "eCutFieldSize",
                                      "eADDHeadTable",            "eADDHintFieldHead",
                                      "eADDHintFieldBody"};
  TObjeList* w = WRITEDST();
  bEnumCorrectionErrorWrite set = 0;
  for (int k = 0; k < 7; ++k)
    if (w->GetValueL(names[k])) set = static_cast<bEnumCorrectionErrorWrite>(set | (1u << k));
  return set;
}

STRUFieldsRellation TSettingsTree::GETREC(std::string_view id) {
  STRUFieldsRellation r;
  TObjeList* e = FIELDS()->GetObjek(id);
  // An unknown id gives a default record and no error; the entry is not added, though FIELDS
  // itself may have been.
  if (!e) return r;
  auto text = [&](const char* n) { return ShortStr(Win1251ToCp866(e->GetValue(n))); };
  r.NUMFLDDST = e->GetValueNN("NUMFLDDST");
  r.NAMFLDDST = text("NAMFLDDST");
  r.CAPFLDDST = text("CAPFLDDST");
  r.TYPFLDDST = static_cast<TEnumTYPFLD>(e->GetValueNN("TYPFLDDST"));
  r.SIZFLDDST = ShortStr(e->GetValue("SIZFLDDST"));
  r.OFSFLDDST = e->GetValueNN("OFSFLDDST");
  r.NEEDEDDST = e->GetValueL("NEEDEDDST");
  r.NOTFNDDST = e->GetValueL("NOTFNDDST");
  r.NUMFLDSRC = e->GetValueNN("NUMFLDSRC");
  r.NAMFLDSRC = text("NAMFLDSRC");
  r.CAPFLDSRC = text("CAPFLDSRC");
  r.TYPFLDSRC = static_cast<TEnumTYPFLD>(e->GetValueNN("TYPFLDSRC"));
  r.SIZFLDSRC = ShortStr(e->GetValue("SIZFLDSRC"));
  r.OFSFLDSRC = e->GetValueNN("OFSFLDSRC");
  r.NEEDEDSRC = e->GetValueL("NEEDEDSRC");
  r.NOTFNDSRC = e->GetValueL("NOTFNDSRC");
  r.DFLVAL = text("DFLVAL");
  r.INVERT = e->GetValueL("INVERT");
  return r;
}

// Walks with GetObjek instead of FIELDS(), so counting leaves an empty tree empty; a level missing
// on the way gives 0.
std::int32_t TSettingsTree::FieldCount() {
  TObjeList* st = GetObjek("SETTINGSTREE");
  TObjeList* h = st ? st->GetObjek("HEAD") : nullptr;
  TObjeList* f = h ? h->GetObjek("FIELDS") : nullptr;
  return f ? f->Count() : 0;
}
