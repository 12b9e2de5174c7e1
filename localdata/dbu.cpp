// dBASE record conversion and index-order steps. See dbu.h.
#include "localdata/dbu.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "dbclient/wire/sqldialect.h"
#include "dbclient/wire/valtext.h"
#include "foundation/cp1251.h"
#include "localdata/blktab.h"
#include "localdata/expconv.h"
#include "localdata/valtext.h"

namespace {

UbnDbuView* DbuOf(const BDSK& dat) {
  UbnView* v = ViewOf(dat);
  return v && v->kind >= cldDBF && v->kind <= cldADO ? static_cast<UbnDbuView*>(v) : nullptr;
}
std::uint8_t* Stored(BDSK& dat) { return dat.jes->dbuf + dat.jes->pbuf; }

std::string Digits(std::uint32_t v, int width) {
  std::string s = std::to_string(v);
  return s.size() < static_cast<std::size_t>(width) ? std::string(width - s.size(), '0') + s : s;
}
// Reads width digits at pos; false for anything else.
bool ReadDigits(std::string_view t, std::size_t pos, std::size_t width, std::uint32_t& v) {
  v = 0;
  if (pos + width > t.size()) return false;
  for (std::size_t i = pos; i < pos + width; ++i) {
    if (t[i] < '0' || t[i] > '9') return false;
    v = v * 10 + static_cast<std::uint32_t>(t[i] - '0');
  }
  return true;
}
std::string_view TrimRight(std::string_view t) {
  while (!t.empty() && (t.back() == ' ' || t.back() == '\0')) t.remove_suffix(1);
  return t;
}
std::string_view Trim(std::string_view t) {
  t = TrimRight(t);
  while (!t.empty() && t.front() == ' ') t.remove_prefix(1);
  return t;
}

// The letter a number field is read with (ValOfTyp).
char NumLetter(const FIPRA& f) {
  switch (f.tfbs) {
    case fbtByte: return 'b';
    case fbtWord: return 'w';
    case fbtSint: return 'i';
    case fbtIntr: return 'I';
    case fbtLint: return 'l';
    case fbtSing: return 'q';
    case fbtDoub: return 'y';
    case fbtExtd: return 'z';
    case fbtInt8: return 'n';
    case fbtComp: return 'k';
    default: return f.typ;
  }
}
bool IntegerType(FINBAT t) { return (t >= fbtByte && t <= fbtLint) || t == fbtInt8 || t == fbtComp; }

// Program bytes a conversion reads or writes, so that a short field is skipped.
std::size_t NeedBytes(const FIPRA& f, const DbuField& m) {
  if (m.type == 'N' || (m.type == 'C' && m.numText)) return std::max<std::size_t>(TypSize(NumLetter(f)), 1);
  if (m.type == 'D') return f.typ == 'j' ? 2 : 4;
  if (m.type == 'C' && f.tfbs != fbtChar && (f.tfbs == fbtLint || f.tfbs == fbtDaTi)) return 4;
  return 1;
}

// One field's dBASE bytes as text; what is written is placed, the rest blanks.
struct Cell {
  std::uint8_t* p;
  std::size_t len;
  std::string_view text() const { return {reinterpret_cast<const char*>(p), len}; }
  // False, with the field left as it was, when s is longer than the field.
  bool Put(std::string_view s) { return PutDbfText(s, p, len); }
};

std::string MomentText(BZDATIM m, std::size_t len) {
  if (m == 0 || (len != 14 && len != 19)) return "";
  BZTIDAT parts;
  MomParts(m, parts, 0);
  const auto& d = parts.d;
  const auto& t = parts.t;
  if (len == 14) return Digits(d.j, 4) + Digits(d.m, 2) + Digits(d.d, 2) + Digits(t.h, 2) + Digits(t.m, 2) + Digits(t.s, 2);
  return Digits(d.d, 2) + "." + Digits(d.m, 2) + "." + Digits(d.j, 4) + " " + Digits(t.h, 2) + ":" + Digits(t.m, 2) +
         ":" + Digits(t.s, 2);
}

// A moment kept as value text: the first row of the conversion, before the fixed formats.
bool ValueTextMoment(const FIPRA& f, const DbuField& m) { return m.type == 'C' && m.valText && f.tfbs == fbtDaTi; }

// Writes the program field into its dBASE field; false, with the field left
// as it was and value naming what the program holds, when the field cannot
// take the value whole (a text cut or recoded with losses, a number whose
// whole part does not fit or that is not finite, a moment or a logical value
// the field's form has no place for). A real is rounded to the field's
// decimals, as the field means.
bool ToDbf(const UbnDbuView& v, const FIPRA& f, const DbuField& m, const std::uint8_t* prg, Cell c,
           std::string& value) {
  if (ValueTextMoment(f, m)) {
    SqlValueText(prg, "UMP", value);
    return c.Put(value);
  }
  const bool timeText = m.type == 'C' && m.len == 8 && f.tfbs == fbtLint && f.typ == 'T';
  const bool moment = m.type == 'C' && ((m.len == 14 && f.tfbs == fbtLint && f.typ == 'M') || f.tfbs == fbtDaTi);
  if (m.type == 'N' || (m.type == 'C' && m.numText)) return PutDbfNumber(prg, f.tfbs, m.dec, c.p, c.len, value);
  switch (m.type) {
    case 'C':
      if (f.tfbs == fbtChar) {
        // Trailing NULs and blanks are no text: the field is blank past the text.
        value = TrimRight({reinterpret_cast<const char*>(prg), f.lenf});
        return c.Put(value);
      }
      if (timeText) {
        BZTIMEL t;
        std::memcpy(&t, prg, 4);
        value = t.times() == 0 ? "" : Digits(t.h, 2) + ":" + Digits(t.m, 2) + ":" + Digits(t.s, 2);
        return c.Put(value);
      }
      if (moment) {
        BZDATIM mo = 0;
        std::memcpy(&mo, prg, 4);
        value = MomentText(mo, c.len);
        if (mo == 0 || !value.empty()) return c.Put(value);
        SqlValueText(prg, "UMP", value);  // a field of no moment form
        return false;
      }
      {
        const std::size_t n = std::min<std::size_t>(prg[0], f.lenf > 0 ? f.lenf - 1u : 0u);
        value.assign(reinterpret_cast<const char*>(prg + 1), n);
        const std::string out = v.cp1251 ? Cp866ToWin1251(value) : value;
        return out.size() == value.size() && c.Put(out);  // a character 1251 lacks would be dropped
      }
    case 'D': {
      std::uint32_t y = 0, mo = 0, d = 0;
      if (f.typ == 'j') {
        std::uint16_t dos = 0;
        std::memcpy(&dos, prg, 2);
        if (dos) y = 1980 + (dos >> 9), mo = (dos >> 5) & 15, d = dos & 31;
      } else {
        BZDATEL dt;
        std::memcpy(&dt, prg, 4);
        y = dt.j, mo = dt.m, d = dt.d;
      }
      value = y == 0 && mo == 0 && d == 0 ? "" : Digits(y, 4) + Digits(mo, 2) + Digits(d, 2);
      return c.Put(value);
    }
    case 'L':
      value = std::to_string(prg[0]);
      if (prg[0] > 1) return false;
      c.p[0] = prg[0] ? 'T' : 'F';
      return true;
    default:
      return true;
  }
}

void FromDbf(BDSK& dat, const UbnDbuView& v, const FIPRA& f, const DbuField& m, std::uint8_t* prg, Cell c) {
  if (ValueTextMoment(f, m)) {
    const std::string_view t = TrimRight(c.text());
    BZDATIM mo = 0;
    ParseValText(mo, t.data(), static_cast<std::int32_t>(t.size()));
    std::memcpy(prg, &mo, 4);
    return;
  }
  if (m.type == 'N' || (m.type == 'C' && m.numText)) {
    std::string_view t = Trim(c.text());
    // An integer written into a field with decimals carries zeros after its point.
    if (const std::size_t point = t.find('.');
        IntegerType(f.tfbs) && point != std::string_view::npos && t.find_first_not_of('0', point + 1) == std::string_view::npos)
      t = t.substr(0, point);
    ValOfTyp(t, NumLetter(f), prg, f.lenf);
    return;
  }
  switch (m.type) {
    case 'C':
      if (f.tfbs == fbtChar) {
        std::memcpy(prg, c.p, std::min<std::size_t>(f.lenf, c.len));
        return;
      }
      if (m.len == 8 && f.tfbs == fbtLint && f.typ == 'T') {
        std::uint32_t h = 0, mi = 0, s = 0;
        BZTIMEL t;
        if (ReadDigits(c.text(), 0, 2, h) && ReadDigits(c.text(), 3, 2, mi) && ReadDigits(c.text(), 6, 2, s))
          t.h = static_cast<std::uint8_t>(h), t.m = static_cast<std::uint8_t>(mi), t.s = static_cast<std::uint8_t>(s);
        std::memcpy(prg, &t, 4);
        return;
      }
      if (m.len == 14 && f.tfbs == fbtLint && f.typ == 'M') {
        std::uint32_t y, mo, d, h, mi, s;
        const std::string_view t = c.text();
        BZDATIM out = 0;
        if (ReadDigits(t, 0, 4, y) && ReadDigits(t, 4, 2, mo) && ReadDigits(t, 6, 2, d) && ReadDigits(t, 8, 2, h) &&
            ReadDigits(t, 10, 2, mi) && ReadDigits(t, 12, 2, s)) {
          BZTIDAT parts;
          parts.d.j = static_cast<std::uint16_t>(y), parts.d.m = static_cast<std::uint8_t>(mo);
          parts.d.d = static_cast<std::uint8_t>(d), parts.t.h = static_cast<std::uint8_t>(h);
          parts.t.m = static_cast<std::uint8_t>(mi), parts.t.s = static_cast<std::uint8_t>(s);
          MomParts(out, parts, 1);
        }
        std::memcpy(prg, &out, 4);
        return;
      }
      if (f.tfbs == fbtDaTi) return;  // a moment in 19 characters is written only
      {
        const std::string_view raw = TrimRight(c.text());
        std::string s = v.cp1251 ? Win1251ToCp866(raw) : std::string(raw);
        s.resize(std::min<std::size_t>(s.size(), f.lenf - 1u));
        prg[0] = static_cast<std::uint8_t>(s.size());
        std::memcpy(prg + 1, s.data(), s.size());
        return;
      }
    case 'D': {
      const std::string_view t = Trim(c.text());
      if (t.empty()) return;
      std::uint32_t y = 0, mo = 0, d = 0;
      if (t.size() != 8 || !ReadDigits(t, 0, 4, y) || !ReadDigits(t, 4, 2, mo) || !ReadDigits(t, 6, 2, d)) {
        if (dat.rq > 0) MessK4("MoveDbu: ошибка преобразования даты из dbf"_w);
        return;
      }
      if (f.typ == 'j') {
        const std::uint16_t dos = static_cast<std::uint16_t>(((y - 1980) << 9) | (mo << 5) | d);
        std::memcpy(prg, &dos, 2);
      } else {
        BZDATEL dt;
        dt.d = static_cast<std::uint8_t>(d), dt.m = static_cast<std::uint8_t>(mo), dt.j = static_cast<std::uint16_t>(y);
        std::memcpy(prg, &dt, 4);
      }
      return;
    }
    case 'L': {
      const char ch = c.len ? static_cast<char>(c.p[0]) : ' ';
      if (ch == 'T' || ch == 'Y' || ch == '1') prg[0] = 1;
      if (ch == 'F' || ch == 'N' || ch == '0') prg[0] = 0;
      return;
    }
    default:
      return;
  }
}

}  // namespace

namespace {

// The fields of the view that lie inside both records, in structure order:
// f(index, map entry, program field, its program bytes, its dBASE field).
template <class F> void EachField(BDSK& dat, UbnDbuView& v, F f) {
  std::uint8_t* rec = Stored(dat);
  const std::uint16_t rz = dat.jes->rz;
  const std::size_t n = std::min(v.map.size(), v.fis->paf.size());
  for (std::size_t i = 0; i < n; ++i) {
    const DbuField& m = v.map[i];
    const FIPRA& pf = v.fis->paf[i];
    // Fields that do not lie inside both records are skipped.
    if (!m.mapped || m.ofs < 1 || m.ofs + m.len > rz || pf.ofset < 1 || pf.ofset - 1u + pf.lenf > v.prec.size()) continue;
    if (pf.lenf < NeedBytes(pf, m)) continue;
    f(i, m, pf, v.prec.data() + pf.ofset - 1, Cell{rec + m.ofs, m.len});
  }
}

// A field that still holds what was read from this record, or what the
// program last wrote there, is not written: what the program's layout could
// not take (a longer text, more decimals) stays in the file as it was. Each
// field written takes its new value into that picture, so that writing the
// first value back is a change again. A record past the old end is written whole.
// A field noted as unfit is tried again when the program writes the record
// (retry), so that a value that fits, the old one too, takes the note away;
// a step off the record keeps the note.
void ProgramToDbf(BDSK& dat, UbnDbuView& v, bool retry) {
  std::uint8_t* rec = Stored(dat);
  if (rec[0] != '*') rec[0] = ' ';  // a record marked deleted stays deleted
  const bool read = v.shotRec == dat.ntek && v.shot.size() == v.prec.size();
  EachField(dat, v, [&](std::size_t i, const DbuField& m, const FIPRA& f, std::uint8_t* prg, Cell cell) {
    const auto at = std::make_pair(dat.ntek, i);
    const auto noted = v.unfit.find(at);
    const bool same = read && std::memcmp(prg, v.shot.data() + f.ofset - 1, f.lenf) == 0;
    if (same && !(retry && noted != v.unfit.end())) return;
    std::string value;
    if (!ToDbf(v, f, m, prg, cell, value)) {
      v.unfit[at] = NoFitDetail(f.tit, dat.ntek, value);
      return;
    }
    v.unfit.erase(at);
    if (read) std::memcpy(v.shot.data() + f.ofset - 1, prg, f.lenf);
  });
}

void DbfToProgram(BDSK& dat, UbnDbuView& v) {
  std::fill(v.prec.begin(), v.prec.end(), 0);
  EachField(dat, v, [&](std::size_t, const DbuField& m, const FIPRA& f, std::uint8_t* prg, Cell cell) {
    FromDbf(dat, v, f, m, prg, cell);
  });
  v.shot = v.prec;
  v.shotRec = dat.ntek >= 1 && dat.ntek <= dat.rq ? dat.ntek : 0;
}

UbnDbuView* ConvertingView(const BDSK& dat) {
  UbnDbuView* v = DbuOf(dat);
  return v && v->fis && v->kind == cldDBF ? v : nullptr;
}

}  // namespace

void MoveDbu(BDSK& dat, std::uint8_t dir) {
  UbnDbuView* v = ConvertingView(dat);
  if (!v) return;
  if (dir == 1)
    DbfToProgram(dat, *v);
  else
    ProgramToDbf(dat, *v, false);
}

// ---- The dBASE side of the universal record operations (ubn.h)

void WriteDbu(BDSK& dat) {
  if (dat.jes->yW) MoveDbu(dat, 0);
}
void ReadDbu(BDSK& dat) {
  if (dat.rq > 0) MoveDbu(dat, 1);
}
void OutRecDbu(BDSK& dat, const void* rec) {
  UbnDbuView* v = DbuOf(dat);
  if (!v) return;
  std::memcpy(v->prec.data(), rec, v->prec.size());
  if (ConvertingView(dat)) ProgramToDbf(dat, *v, true);
}
void InpRecDbu(BDSK& dat, void* rec) {
  UbnDbuView* v = DbuOf(dat);
  if (!v) return;
  MoveDbu(dat, 1);
  std::memcpy(rec, v->prec.data(), v->prec.size());
}
void* AtRecDbu(BDSK& dat) {
  UbnDbuView* v = DbuOf(dat);
  return v ? v->prec.data() : nullptr;
}
void ClearRecDbu(BDSK& dat) {
  UbnDbuView* v = DbuOf(dat);
  if (!v || v->kind != cldDBF) return;
  std::memset(Stored(dat), ' ', dat.jes->rz);
  v->shotRec = 0;  // the picture as read is no longer the stored record's
}
// The dBASE kinds that share the record path append nothing.
bool AddDbu(BDSK&, const void*) { return false; }
std::uint16_t FixPosDbu(std::int32_t n, BDSK& dat, void*& tag) {
  UbnDbuView* v = DbuOf(dat);
  return v && v->kind == cldDBF && v->ntx ? TagFixPosNtx(n, *v->ntx, tag) : NewPosTagBlk(n, dat, tag);
}
std::int32_t TagPosDbu(BDSK& dat, const void* tag) {
  UbnDbuView* v = DbuOf(dat);
  return v && v->kind == cldDBF && v->ntx ? TagPosNtx(*v->ntx, tag) : PosOfTagBlk(dat, tag);
}

void UbnDbuView::Out(BDSK& dat, const void* rec) { OutRecDbu(dat, rec); }
void UbnDbuView::Inp(BDSK& dat, void* rec) { InpRecDbu(dat, rec); }
void* UbnDbuView::At(BDSK& dat) { return AtRecDbu(dat); }
void UbnDbuView::Clear(BDSK& dat) { ClearRecDbu(dat); }
void UbnDbuView::ToFile(BDSK& dat) { WriteDbu(dat); }
void UbnDbuView::FromFile(BDSK& dat) { ReadDbu(dat); }
bool UbnDbuView::Add(BDSK& dat, const void* rec) { return AddDbu(dat, rec); }
void* UbnDbuView::MoveBy(BDSK& dat, std::int32_t n) { return kind == cldDBF ? MoveByDbu(dat, n) : nullptr; }
std::uint16_t UbnDbuView::FixPos(std::int32_t n, BDSK& dat, void*& tag) { return FixPosDbu(n, dat, tag); }
std::int32_t UbnDbuView::TagPos(BDSK& dat, const void* tag) { return TagPosDbu(dat, tag); }

void UbnDbuView::Release(BDSK& dat) {
  WriteDbu(dat);
  if (index) DetachNtx(*index);
}

std::int32_t NextRecDbu(BDSK& dat) {
  UbnDbuView* v = DbuOf(dat);
  if (!v || !v->ntx) return dat.ntek + 1;
  std::int32_t rec = 0;
  return NextKNTX(*v->ntx, rec) ? rec : 0;
}

std::int32_t PrevRecDbu(BDSK& dat) {
  UbnDbuView* v = DbuOf(dat);
  if (!v || !v->ntx) return dat.ntek - 1;
  std::int32_t rec = 0;
  return PrevKNTX(*v->ntx, rec) ? rec : 0;
}

void* CurAtDbu(BDSK& dat) {
  UbnDbuView* v = DbuOf(dat);
  if (!v || !v->ntx) return AtBlk(dat.ntek, dat);
  std::int32_t rec = 0;
  return CurKNTX(*v->ntx, rec) ? AtBlk(rec, dat) : nullptr;
}

void* MoveByDbu(BDSK& dat, std::int32_t n) {
  UbnDbuView* v = DbuOf(dat);
  if (!v || !v->ntx) return AtBlkBy(n, dat);
  if (n == 0) return CurAtDbu(dat);
  const bool back = n < 0;
  const std::uint32_t steps = back ? 0u - static_cast<std::uint32_t>(n) : static_cast<std::uint32_t>(n);
  std::int32_t rec = 0;
  for (std::uint32_t i = 0; i < steps; ++i) {
    rec = back ? PrevRecDbu(dat) : NextRecDbu(dat);
    if (rec == 0) return nullptr;
  }
  return AtBlk(rec, dat);
}

void CloseDbfUbn(BDSK& dat, bool freeAll) {
  FreeViewUbn(dat);
  CloseBlkSys(dat, freeAll);
}
