// Reading and checking a dBASE file header; loading the file into a data handle.
#include "localdata/dbfopen.h"

#include <strings.h>

#include <cstring>
#include <fstream>
#include <iterator>

#include "localdata/blktab.h"
#include "localdata/dbu.h"

namespace {

std::uint16_t U16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }
std::uint32_t U32(const std::uint8_t* p) {
  return p[0] | p[1] << 8 | p[2] << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

bool Bad(std::int32_t& err) {
  err = kDbfBadHeader;
  return false;
}

}  // namespace

bool ReadDbfHead(const std::uint8_t* p, std::size_t size, DbfHead& h, std::int32_t& err) {
  err = 0;
  h = DbfHead{};
  if (size < 33) return Bad(err);
  h.hdr.hT = p[0], h.hdr.hY = p[1], h.hdr.hM = p[2], h.hdr.hD = p[3];
  h.hdr.rq = U32(p + 4), h.hdr.ro = U16(p + 8), h.hdr.rz = U16(p + 10), h.hdr.cpg = p[29];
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
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    err = kDbfNoFile;
    return false;
  }
  const std::vector<std::uint8_t> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  DbfHead h;
  if (!ReadDbfHead(file.data(), file.size(), h, err)) return false;
  if (!CreateBlkSys(path, h.hdr.rz, dat, cldDBF, true, false, 1u << opelCreateTmp, 0)) {
    err = kDbfNoFile;
    return false;
  }
  for (std::uint32_t i = 0; i < h.hdr.rq; ++i) {
    if (!AddBlk(dat, file.data() + h.hdr.ro + static_cast<std::size_t>(i) * h.hdr.rz)) {
      CloseBlkSys(dat, true);
      err = kDbfNoFile;
      return false;
    }
  }
  auto* v = new UbnDbuView(cldDBF);
  v->fis = fis;
  v->prec.resize(fis->siz);
  v->cp1251 = h.hdr.cpg == kDbfLdid1251;
  for (const FIPRA& pf : fis->paf) {
    DbuField m;
    m.mapped = false;
    for (const sDBFFLD& f : h.flds) {
      if (strcasecmp(f.tit, pf.tit.c_str()) != 0) continue;
      m.type = f.typ, m.ofs = static_cast<std::uint16_t>(f.ofs), m.len = f.len, m.dec = f.decl;
      m.mapped = true;
      break;
    }
    v->map.push_back(m);
  }
  dat.jes->stox = v;
  return true;
}
