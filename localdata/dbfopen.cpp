// Reading and checking a dBASE file header; loading the file into a data handle,
// attaching its NTX index and saving its records back.
#include "localdata/dbfopen.h"

#include <strings.h>

#include <algorithm>
#include <cstring>
#include <limits>

#include "foundation/files.h"
#include "foundation/lebytes.h"
#include "foundation/replacefile.h"
#include "localdata/blktab.h"
#include "localdata/dbu.h"
#include "localdata/filelc.h"

namespace {


bool Fail(std::int32_t& err, std::int32_t code) {
  err = code;
  return false;
}
bool Bad(std::int32_t& err) { return Fail(err, kDbfBadHeader); }

bool NumberType(FINBAT t) {
  return (t >= fbtByte && t <= fbtLint) || (t >= fbtSing && t <= fbtInt8);
}

// The map entry of a program field in the dBASE field f. A number in a character
// field is kept as its text, a moment as its value text; a time or moment held in
// a long integer ("T", "M") keeps its fixed format.
DbuField MapField(const FIPRA& pf, const sDBFFLD& f) {
  DbuField m;
  m.type = f.typ, m.ofs = static_cast<std::uint16_t>(f.ofs), m.len = f.len, m.dec = f.decl;
  if (m.type == 'C') {
    m.numText = NumberType(pf.tfbs) && !(pf.tfbs == fbtLint && (pf.typ == 'T' || pf.typ == 'M'));
    m.valText = pf.tfbs == fbtDaTi;
  }
  return m;
}

UbnDbuView* DbfView(const BDSK& dat) {
  UbnView* v = dat.jes ? ViewOf(dat) : nullptr;
  return v && v->kind == cldDBF ? static_cast<UbnDbuView*>(v) : nullptr;
}

bool WriteAll(FHANDLE h, const std::uint8_t* p, std::size_t n) {
  std::uint32_t err = 0;
  return FWriteAll(h, p, n, err);
}

// Every stored record in turn, as it lies (the view's conversions left out); the
// handle stands on its record again afterwards.
template <class Each>
bool EachStored(BDSK& dat, Each each) {
  JXDAT& j = *dat.jes;
  void* const view = j.stox;
  const std::int32_t at = dat.ntek;
  j.stox = nullptr;
  bool ok = true;
  for (std::int32_t n = 1; ok && n <= dat.rq; ++n) ok = SeekBlk(n, dat) && each(j.dbuf + j.pbuf);
  SeekBlk(at, dat);
  j.stox = view;
  return ok;
}

// Header, records in blocks of about a mebibyte, end mark.
bool WriteDbfFile(BDSK& dat, const std::vector<std::uint8_t>& head, FHANDLE h, std::int32_t& err) {
  if (!WriteAll(h, head.data(), head.size())) return Fail(err, 400203);
  const std::size_t rz = dat.jes->rz;
  std::vector<std::uint8_t> rows(std::max<std::size_t>(1, (1u << 20) / rz) * rz);
  std::size_t used = 0;
  const bool body = EachStored(dat, [&](const std::uint8_t* rec) {
    std::memcpy(rows.data() + used, rec, rz);
    used += rz;
    if (used < rows.size()) return true;
    used = 0;
    return WriteAll(h, rows.data(), rows.size());
  });
  if (!body || !WriteAll(h, rows.data(), used)) return Fail(err, 400207);
  const std::uint8_t eof = 0x1A;
  return WriteAll(h, &eof, 1) || Fail(err, 400206);
}

}  // namespace

bool ReadDbfHead(const std::uint8_t* p, std::size_t size, DbfHead& h, std::int32_t& err) {
  err = 0;
  h = DbfHead{};
  if (size < 33) return Bad(err);
  h.hdr.hT = p[0], h.hdr.hY = p[1], h.hdr.hM = p[2], h.hdr.hD = p[3];
  h.hdr.rq = GetU32(p + 4), h.hdr.ro = GetU16(p + 8), h.hdr.rz = GetU16(p + 10), h.hdr.cpg = p[29];
  // The descriptors and their end mark lie inside the header, the header inside the
  // file, and every record counted by the header inside the file after it.
  if (h.hdr.ro < 33 || h.hdr.ro > size || h.hdr.rz < 1) return Bad(err);
  if (static_cast<std::uint64_t>(h.hdr.rq) * h.hdr.rz > size - h.hdr.ro) return Bad(err);
  std::uint32_t at = 1;  // the deletion mark comes first
  std::size_t pos = 32;
  for (; pos + 32 <= h.hdr.ro && p[pos] != 0x0D; pos += 32) {
    sDBFFLD f;
    std::memcpy(f.tit, p + pos, 10);  // the 11th byte stays the terminator
    f.typ = static_cast<char>(p[pos + 11]);
    f.len = p[pos + 16], f.decl = p[pos + 17];
    f.ofs = at;
    at += f.len;
    if (f.len == 0 || at > h.hdr.rz) return Bad(err);
    h.flds.push_back(f);
  }
  if (pos >= h.hdr.ro || p[pos] != 0x0D) return Bad(err);
  return true;
}

bool OpenDbfUbn(const std::string& path, const FISA* fis, BDSK& dat, std::int32_t& err) {
  err = 0;
  std::string text;
  std::uint32_t sys = 0;
  FileStamp seen;
  if (!FReadFile(path, text, std::numeric_limits<std::int64_t>::max(), sys, &seen)) return Fail(err, kDbfNoFile);
  const auto* file = reinterpret_cast<const std::uint8_t*>(text.data());
  DbfHead h;
  if (!ReadDbfHead(file, text.size(), h, err)) return false;
  // The records are copied into a memory-only table of no name: the dBASE file
  // is the user's and is written only by saving through the view.
  if (!CreateBlkSys("", h.hdr.rz, dat, cldDBF, true, false, 1u << opelCreateTmp, 0)) {
    err = kDbfNoFile;
    return false;
  }
  for (std::uint32_t i = 0; i < h.hdr.rq; ++i) {
    if (!AddBlk(dat, file + h.hdr.ro + static_cast<std::size_t>(i) * h.hdr.rz)) {
      CloseBlkSys(dat, true);
      err = kDbfNoFile;
      return false;
    }
  }
  auto* v = new UbnDbuView(cldDBF);
  v->fis = fis;
  v->prec.resize(fis->siz);
  v->cp1251 = h.hdr.cpg == kDbfLdid1251;
  v->file = path;
  v->seen = seen;
  v->head.assign(file, file + h.hdr.ro);
  for (const FIPRA& pf : fis->paf) {
    const auto f = std::find_if(h.flds.begin(), h.flds.end(),
                                [&](const sDBFFLD& d) { return strcasecmp(d.tit, pf.tit.c_str()) == 0; });
    DbuField m;
    if (f != h.flds.end())
      m = MapField(pf, *f);
    else
      m.mapped = false;
    v->map.push_back(m);
  }
  dat.jes->stox = v;
  v->FromFile(dat);  // the handle stands on its last record: the program record is that record
  return true;
}

bool SaveDbfUbn(BDSK& dat, std::int32_t& err, std::string& detail) {
  err = 0;
  detail.clear();
  UbnDbuView* v = DbfView(dat);
  if (!v || v->file.empty()) return Fail(err, kDbfNotSaved);
  if (dat.ntek >= 1 && dat.ntek <= dat.rq) v->ToFile(dat);
  if (!v->unfit.empty()) {
    detail = v->unfit.begin()->second;
    return Fail(err, kDbfValueNoFit);
  }
  std::vector<std::uint8_t> head = v->head;
  BZDATEL today;
  TodayDatel(today);
  head[1] = static_cast<std::uint8_t>(today.j - 1900), head[2] = today.m, head[3] = today.d;
  PutI32(&head[4], dat.rq);
  // The file must still be the one read (or last saved): records another
  // program added or changed since would go unseen.
  FileSave save;
  std::uint32_t sys = 0;
  if (!save.Begin(v->file, sys, NewFile::kAsMade, &v->seen)) return Fail(err, static_cast<std::int32_t>(sys));
  if (!WriteDbfFile(dat, head, save.Handle(), err)) return false;
  if (!save.Commit(sys)) return Fail(err, static_cast<std::int32_t>(sys));
  v->head = std::move(head);
  v->seen = save.Saved();
  return true;
}

bool AttachNtxDbf(BDSK& dat, const std::string& path, std::uint16_t qslot, std::int32_t& err) {
  err = 0;
  UbnDbuView* v = DbfView(dat);
  if (!v || qslot == 0) return Fail(err, kDbfNoFile);
  auto ctx = std::make_unique<NTXCTX>();
  std::uint8_t hdr[8] = {};
  std::uint32_t got = 0;
  bool ok = AttachNtx(*ctx, path, qslot, 0);
  if (ok) BlockReadK(ctx->f, hdr, sizeof hdr, got);
  const std::int32_t root = static_cast<std::int32_t>(GetU32(hdr + 4));
  // The root is a page after the header page; StartNtx reads and checks it.
  ok = ok && got == sizeof hdr && root >= kNtxPage && StartNtx(*ctx, root, false);
  if (!ok) {
    DetachNtx(*ctx);
    return Fail(err, kDbfNoFile);
  }
  if (v->index) DetachNtx(*v->index);
  v->index = std::move(ctx);
  v->ntx = v->index.get();
  return true;
}
