// Kernel layout matching of a server cursor; see strufram.h.
#include "localdata/strufram.h"

#include <cstring>
#include <vector>

#include "dbclient/fcums.h"
#include "foundation/cp1251.h"
#include "foundation/errtext.h"
#include "foundation/msgbox.h"
#include "foundation/otree.h"
#include "foundation/strings.h"
#include "localdata/frames.h"
#include "localdata/nyrflat.h"
#include "localdata/recutil.h"
#include "localdata/ubina.h"

namespace {

// Matches the record layout of an open server cursor to the kernel structure the server names for
// it, and leaves the result as a conversion map in the handle's MESHE. That MESHE must be attached
// first, by AttachMESHE or by hand, because its name and procedure are what the server's answer is
// checked against. StruFrameNyr then reads the structure's head, compares name and procedure,
// reads the field rows and pairs the fields by name. Catalogue rows are decoded through the FISA
// of their own cursor.
const std::string kLineEnd = "          \r\n";  // ten blanks, CR LF: the end of a box line
constexpr std::int32_t kNoOffset = 65535;        // a kernel field outside the record
constexpr std::int32_t kFieldRows = 101;

// A field of a kernel layout: name, offset, size and type.
struct KernField {
  std::string nam;
  std::int32_t ofx = 0, siz = 0;
  FINBAT fbt = fbtNone;
};

// Only the record's side is upper-cased here, so name must come in capitals. The pointer leads
// into x and lives no longer than it.
const FIPRA* FieldOf(const FISA& x, const std::string& name) {
  for (const FIPRA& f : x.paf)
    if (UpStr(f.tit) == name) return &f;
  return nullptr;
}

// A whole number field of the cursor's current record (little-endian, signed).
std::int64_t IntOf(const std::uint8_t* rec, const FISA& x, const std::string& name) {
  const FIPRA* f = FieldOf(x, name);
  // A missing field reads as 0, just like a stored zero. The limit of 8 bytes keeps the copy below
  // inside v.
  if (!f || f->lenf == 0 || f->lenf > 8) return 0;
  std::uint64_t v = 0;
  std::memcpy(&v, rec + f->ofset - 1, f->lenf);
  const unsigned bits = 8u * f->lenf;
  // Sign extension: the two bytes FE FF give 0xFFFE, bit 15 is set, and filling the bits above
  // makes -2. A byte field stays unsigned, so 0xC8 is 200. Eight-byte fields need no filling, and
  // a shift by 64 would be undefined.
  if (bits < 64 && f->tfbs != fbtByte && (v >> (bits - 1)) & 1) v |= ~0ull << bits;
  return static_cast<std::int64_t>(v);
}

// A short string field of the cursor's current record, trailing blanks cut.
std::string TextOf(const std::uint8_t* rec, const FISA& x, const std::string& name) {
  const FIPRA* f = FieldOf(x, name);
  if (!f || f->lenf == 0) return {};
  const std::uint8_t* p = rec + f->ofset - 1;
  // The first byte holds the length. It is capped at lenf - 1, so a 33-byte field yields at most
  // 32 characters whatever that byte says; a zero lenf had to leave earlier, as the subtraction
  // would wrap.
  std::string s(reinterpret_cast<const char*>(p + 1), std::min<std::size_t>(p[0], f->lenf - 1u));
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

// The head of a kernel layout: its name, id, field count and record size.
struct KernHead {
  std::string name;
  std::int64_t id = 0, fields = 0, size = 0;
};

bool ReadKernHead(std::int32_t db, std::int32_t remote, KernHead& h) {
  BDSK c;
  if (!SelectUbnNyr(db,
                    "SELECT CAST(StruKernName as string(32)) as StruKernName"
                    ",CAST(StruKernID as longint) as StruKernID"
                    ",CAST(StruKernFields as longint) as StruKernFields"
                    ",CAST(StruKernSize as longint) as StruKernSize"
                    " FROM [$CUFRAMES] WHERE CHnd=" +
                        std::to_string(remote),
                    c, 0))
    return false;
  const bool ok = c.rq > 0 && c.jes->fids;
  if (ok) {
    const std::uint8_t* rec = c.jes->dbuf + c.jes->pbuf;
    h.name = TextOf(rec, *c.jes->fids, "STRUKERNNAME");
    h.id = IntOf(rec, *c.jes->fids, "STRUKERNID");
    h.fields = IntOf(rec, *c.jes->fids, "STRUKERNFIELDS");
    h.size = IntOf(rec, *c.jes->fids, "STRUKERNSIZE");
  }
  // The cursor closes on success and failure alike; h holds copies, so nothing points into its
  // buffer afterwards.
  CloseUbnNyr(c);
  // An empty name counts as failure because ReadKernFields builds its table name from it.
  return ok && !h.name.empty();
}

// False when the fields do not describe the kernel record; scanErr is nonzero
// when their rows could not all be read.
bool ReadKernFields(std::int32_t db, const KernHead& h, std::vector<KernField>& out, std::int32_t& scanErr) {
  BDSK c;
  if (!SelectUbnNyr(db,
                    "SELECT CAST(nam as string(32)) as nam"
                    ",CAST(dom as string(32)) as dom"
                    ",CAST(ofx as longint) as ofx"
                    ",CAST(siz as longint) as siz"
                    ",CAST(fbt as byte) as fbt"
                    ",CAST(lbt as byte) as lbt"
                    " FROM " +
                        h.name + "_FIELDS" + " WHERE sru=" + std::to_string(h.id),
                    c, 0))
    return false;
  scanErr = 0;
  if (c.jes->fids) {
    if (BegScanUbn(c, kFieldRows)) {
      const FISA& x = *c.jes->fids;
      // Names are stored in capitals, so the matching later compares them directly with the
      // record's upper-cased names.
      while (const std::uint8_t* rec = NextScanUbn(c))
        out.push_back({UpStr(TextOf(rec, x, "NAM")), static_cast<std::int32_t>(IntOf(rec, x, "OFX")),
                       static_cast<std::int32_t>(IntOf(rec, x, "SIZ")), static_cast<FINBAT>(IntOf(rec, x, "FBT"))});
      EndScanUbn(c);
    }
    // A null from NextScanUbn ends the loop for a finished scan and a broken one alike; this code
    // tells them apart and is taken before the cursor closes.
    scanErr = c.jes->eFrame;
  }
  const bool read = c.jes->fids && scanErr == 0;
  CloseUbnNyr(c);
  if (!read || static_cast<std::int64_t>(out.size()) != h.fields) return false;
  // Offsets as running sums over the fields that lie in the record.
  std::int32_t at = 0;
  // The offset read from the catalogue serves only to recognise kNoOffset. Sizes 4, 11 and 8 give
  // offsets 0, 4 and 15 and the sum 23, which must equal the head's record size; a field outside
  // the record keeps 65535 and adds nothing.
  for (KernField& f : out)
    if (f.ofx != kNoOffset) {
      f.ofx = at;
      at += f.siz;
    }
  return at == h.size;
}

// The structure procedure registered under the name; false when the name is not registered.
bool RegisteredInif(const std::string& name, BZInifType& inif) {
  // True says only that the name is registered; inif takes whatever the entry holds.
  TObjeList* all = Structures();
  if (!all || !all->EsGibtObjek(name)) return false;
  inif = reinterpret_cast<BZInifType>(all->GetObjek(name)->GetValueA("inif"));
  return true;
}

}  // namespace

bool AttachMESHE(BDSK& dat, BZInifType itkr) {
  if (!dat.jes || dat.jes->tpd != cldNyr || !dat.jes->crux || !itkr) return false;
  BZSTRUPAR kern;
  std::vector<BZUNISTR> fields;
  if (!itkr(3, kern, fields) || kern.nStruct.empty()) return false;
  JXDAT& j = *dat.jes;
  // Released only after the handle and the procedure have passed, so a refused call leaves an
  // earlier link in place.
  FreeMESHE(j);
  auto* m = new MESHE;
  m->snkr = kern.nStruct.str();
  m->itkr = itkr;
  m->krsz = kern.zStruct;
  m->zrec = kern.zStruct;
  // The parentheses zero the buffer, so it starts as an empty kernel record.
  m->orec = new std::uint8_t[kern.zStruct]();
  m->keykernofs = kern.ofKey;
  m->keykernsiz = kern.zKey;
  if (j.fids) {
    BZSTRUPAR cur;
    FisaToStruPar(cur, *j.fids);
    m->keycursofs = cur.ofKey;
    m->keycurssiz = cur.zKey;
  }
  j.shed = m;
  return true;
}

bool StruFrameNyr(BDSK& dat, std::string& report) {
  report.clear();
  if (!dat.jes || !dat.jes->shed || dat.jes->tpd != cldNyr || !dat.jes->crux || !dat.jes->fids) return false;
  JXDAT& j = *dat.jes;
  MESHE& m = *j.shed;
  // The pointer is cleared at once because the refusals below return without setting it, and it
  // would otherwise point to the freed map.
  delete m.likr;
  m.likr = nullptr;
  KernHead h;
  // The catalogue knows the cursor by the server's handle, so the client's handle is translated
  // first.
  if (!ReadKernHead(j.brux, NyrFlat().ServerHndCursor(j.crux), h)) {
    MessageWarning("Не удалось получить имя структуры ядра курсора"_w + kLineEnd, "StruFrameNyr");
    return false;
  }
  if (UpStr(h.name) != UpStr(m.snkr)) {
    MessageWarning("Имя структуры ядра от сервера ["_w + h.name + "]" + " и из недр клиента ["_w + m.snkr +
                       "] не совпадают"_w + kLineEnd,
                   "StruFrameNyr");
    return false;
  }
  BZInifType inif = nullptr;
  if (!RegisteredInif(h.name, inif)) {
    MessageWarning("Не удалось получить Inif-процедуры для ["_w + h.name + "]" + kLineEnd, "StruFrameNyr");
    return false;
  }
  // Equal names are not enough: the registry must hold the very procedure the MESHE carries.
  if (inif != m.itkr) {
    MessageWarning("Inif-процедуры не совпадают"_w + kLineEnd, "StruFrameNyr");
    return false;
  }
  std::vector<KernField> kern;
  std::int32_t err = 0;
  if (!ReadKernFields(j.brux, h, kern, err)) {
    // Rows that were read but do not add up to the head's field count or size leave err at 0 and
    // are refused without a message.
    if (err != 0)
      MessageWarning("Ошибка ["_w + std::to_string(err) + "]: " + ErrorText(err) + kLineEnd, "StruFrameNyr");
    return false;
  }
  const FISA& rec = *j.fids;
  auto* map = new TFCums(rec.qfl);
  bool equ = true;
  std::vector<bool> used(kern.size(), false);
  std::size_t next = 0;
  for (const FIPRA& f : rec.paf) {
    const std::string name = UpStr(f.tit);
    std::size_t found = kern.size();
    // The search starts behind the previous match and wraps round, so equal orders hit at the
    // first try. With the kernel's ID, NAME, PRICE and the record's PRICE, ID, the first match is
    // 2, next becomes 3, and 3 % 3 starts the search for ID at 0.
    for (std::size_t k = 0; k < kern.size() && found == kern.size(); ++k) {
      const std::size_t i = (next + k) % kern.size();
      if (kern[i].nam == name) found = i;
    }
    if (found == kern.size()) {
      equ = false;
      report += "  в ядре не нашлось ["_w + f.tit + "]" + kLineEnd;
      continue;
    }
    const KernField& kf = kern[found];
    used[found] = true;
    next = found + 1;
    // Kernel offsets count from 0 and the record's from 1, hence the subtraction.
    map->Add({kf.ofx, f.ofset - 1, kf.fbt, f.tfbs, kf.siz, f.lenf});
    equ = equ && kf.ofx == f.ofset - 1 && kf.fbt == f.tfbs;
    report += "есть ["_w + f.tit + "]" + kLineEnd;
  }
  // Leftover kernel fields are only reported and do not clear equ: a record of just ID and NAME at
  // their kernel offsets and types still counts as equal.
  for (std::size_t i = 0; i < kern.size(); ++i)
    if (!used[i]) report += "  в ядре лишнее ["_w + kern[i].nam + "]" + kLineEnd;
  map->SetEQU(equ);
  map->SetMem(static_cast<std::int32_t>(h.size));
  // The map is handed over only when complete; nothing returns between its creation and this line.
  m.likr = map;
  m.krsz = static_cast<std::int32_t>(h.size);
  return true;
}
