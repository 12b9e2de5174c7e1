// Universal record access and the block record view. See ubn.h.
#include "localdata/ubn.h"

#include <cstring>

#include "foundation/cp1251.h"
#include "foundation/fisalist.h"
#include "foundation/msgbox.h"
#include "foundation/strings.h"
#include "localdata/blktab.h"

namespace {

// Routes reads, writes and moves of the current record to the view attached to a handle, or
// straight to the stored record of a block handle without one. The block view translates between
// the stored layout and the program's layout through a field map built by AttachViewUbn; when both
// layouts agree it works on the stored bytes directly. FreeViewUbn writes back what the view holds
// and then deletes it, so it has to run while the store is still open.
bool IsBlockKind(BZCLSDBF k) { return k == cldBLK || k == cldJET || k == cldJEN; }
bool IsDbaseKind(BZCLSDBF k) { return k == cldDBF || k == cldBDE || k == cldADS || k == cldADO; }
// A view this layer knows how to drive.
UbnView* KnownView(const BDSK& dat) {
  // Null means either no view or a view of another kind. Callers that treat these two differently,
  // such as MoveByUbn, ask ViewOf first.
  UbnView* v = ViewOf(dat);
  return v && (IsBlockKind(v->kind) || IsDbaseKind(v->kind)) ? v : nullptr;
}
std::uint8_t* Stored(BDSK& dat) { return dat.jes->dbuf + dat.jes->pbuf; }
// A handle without a view works on its stored record as it lies.
bool PlainBlock(const BDSK& dat) { return !ViewOf(dat) && IsBlockKind(dat.jes->tpd); }

// Copies the mapped fields between the two records; an entry that does not lie
// inside both records is skipped rather than let it reach beyond them.
void CopyMapped(UbnBlkView& v, BDSK& dat, bool toStored) {
  std::uint8_t* sto = Stored(dat);
  std::uint8_t* prg = v.prec.data();
  for (const UbnMapEntry& m : v.map) {
    // Offsets count from 1, so offset 5 with length 4 needs 8 bytes. The tests for less than 1
    // must stay: 0 - 1u wraps round, and adding 4 gives 3, which would pass the size check.
    if (m.sto < 1 || m.prg < 1 || m.sto - 1u + m.len > dat.jes->rz || m.prg - 1u + m.len > v.prec.size()) continue;
    if (toStored)
      std::memcpy(sto + m.sto - 1, prg + m.prg - 1, m.len);
    else
      std::memcpy(prg + m.prg - 1, sto + m.sto - 1, m.len);
  }
}

const std::string& NotDbfText() {
  static const std::string s = "не расчитана на не DBF,BDE(ADS),ADO-доступ"_w;
  return s;
}
const std::string& OnlyDbfText() {
  static const std::string s = "кроме dbf,BDE(ADS) не работает"_w;
  return s;
}

}  // namespace

UbnView* ViewOf(const BDSK& dat) { return dat.jes ? static_cast<UbnView*>(dat.jes->stox) : nullptr; }
bool HasViewUbn(const BDSK& dat) { return ViewOf(dat) != nullptr; }
bool IsBlkViewUbn(const BDSK& dat) {
  const UbnView* v = ViewOf(dat);
  return !v || IsBlockKind(v->kind);
}

// The base view refuses appends and moves by the block routines; a derived view overrides what
// differs.
bool UbnView::Add(BDSK&, const void*) { return false; }
void* UbnView::MoveBy(BDSK& dat, std::int32_t n) { return AtBlkBy(n, dat); }
std::uint16_t UbnView::FixPos(std::int32_t n, BDSK& dat, void*& tag) { return NewPosTagBlk(n, dat, tag); }
std::int32_t UbnView::TagPos(BDSK& dat, const void* tag) { return PosOfTagBlk(dat, tag); }

// ---- The block view -------------------------------------------------------------

void UbnBlkView::Out(BDSK& dat, const void* rec) {
  if (same) {
    std::memcpy(Stored(dat), rec, dat.jes->rz);
    return;
  }
  std::memcpy(prec.data(), rec, prec.size());
  ToFile(dat);
}

// Program fields without a stored counterpart are not refreshed here: they keep what the last Out
// left in prec, or the zeros from the attach.
void UbnBlkView::Inp(BDSK& dat, void* rec) {
  if (same) {
    std::memcpy(rec, Stored(dat), dat.jes->rz);
    return;
  }
  FromFile(dat);
  std::memcpy(rec, prec.data(), prec.size());
}

// Changes made through this pointer reach the stored record at once when the layouts agree,
// otherwise not before ToFile.
void* UbnBlkView::At(BDSK& dat) { return same ? Stored(dat) : prec.data(); }
void UbnBlkView::Clear(BDSK& dat) { std::memset(Stored(dat), 0, dat.jes->rz); }

void UbnBlkView::ToFile(BDSK& dat) {
  if (!same) CopyMapped(*this, dat, true);
}

void UbnBlkView::FromFile(BDSK& dat) {
  if (!same) CopyMapped(*this, dat, false);
}

void UbnBlkView::Release(BDSK& dat) {
  // Without a current record there is no place to write to: with rq 3, ntek 0 or 4 copies nothing.
  if (dat.jes->yW && dat.rq > 0 && dat.ntek >= 1 && dat.ntek <= dat.rq) ToFile(dat);
}

// ---- Dispatch -------------------------------------------------------------------

void OutRecUbn(BDSK& dat, const void* rec) {
  if (UbnView* v = KnownView(dat)) return v->Out(dat, rec);
  if (PlainBlock(dat)) return void(std::memcpy(Stored(dat), rec, dat.jes->rz));
  MessageError(NotDbfText(), "OutRecUbn");
}

void InpRecUbn(BDSK& dat, void* rec) {
  if (UbnView* v = KnownView(dat)) return v->Inp(dat, rec);
  if (PlainBlock(dat)) return void(std::memcpy(rec, Stored(dat), dat.jes->rz));
  MessageError(NotDbfText(), "InpRecUbn");
}

void* AtRecUbn(BDSK& dat) {
  if (UbnView* v = KnownView(dat)) return v->At(dat);
  if (PlainBlock(dat)) return Stored(dat);
  if (dat.jes->tpd == cldNyr) return AtRecNyr(dat);
  MessageError("Неизвестный формат файла"_w, "AtRecUbn");
  return nullptr;
}

void ClearRecUbn(BDSK& dat) {
  if (UbnView* v = KnownView(dat)) v->Clear(dat);
}

void ViewToFileUbn(BDSK& dat) {
  if (UbnView* v = KnownView(dat)) v->ToFile(dat);
}

void FileToViewUbn(BDSK& dat) {
  if (UbnView* v = KnownView(dat)) v->FromFile(dat);
}

bool AddUbn(BDSK& dat, const void* rec) {
  const BZCLSDBF t = dat.jes->tpd;
  // The kind of the handle decides here, not that of the view. One of these kinds without a known
  // view gives false with no message.
  if (t == cldBDE || t == cldADS || t == cldADO) {
    UbnView* v = KnownView(dat);
    return v && v->Add(dat, rec);
  }
  MessageError("не расчитана на не BDE(ADS),ADO-доступ"_w, "AddUbn");
  return false;
}

void* MoveByUbn(BDSK& dat, std::int32_t n) {
  UbnView* v = ViewOf(dat);
  if (!v) return AtBlkBy(n, dat);
  if (KnownView(dat)) return v->MoveBy(dat, n);
  MessageError(OnlyDbfText(), "MoveByUbn");
  return nullptr;
}

std::uint16_t FixPosUbn(std::int32_t n, BDSK& dat, void*& tag) {
  UbnView* v = ViewOf(dat);
  if (!v) return NewPosTagBlk(n, dat, tag);
  if (KnownView(dat)) return v->FixPos(n, dat, tag);
  MessageError(OnlyDbfText(), "FixPosUbn");
  return 0;
}

std::int32_t TagFixPosUbn(BDSK& dat, const void* tag) {
  UbnView* v = ViewOf(dat);
  if (!v) return PosOfTagBlk(dat, tag);
  if (KnownView(dat)) return v->TagPos(dat, tag);
  MessageError(OnlyDbfText(), "TagFixPosUbn");
  return 0;
}

bool AttachViewUbn(BDSK& dat, const FISA& fis) {
  // A second attach is refused, since it would overwrite stox and lose the first view. The view
  // keeps a pointer to fis, which must outlive it.
  if (!dat.jes || !IsBlockKind(dat.jes->tpd) || !dat.jes->fids || ViewOf(dat)) return false;
  const FISA& sto = *dat.jes->fids;
  auto* v = new UbnBlkView(dat.jes->tpd);
  v->fis = &fis;
  // A first guess from size and field count; the loop withdraws it for a field that is missing or
  // differs in type, length or offset. A field moved from 5 to 9 still gets a map entry.
  v->same = fis.siz == dat.jes->rz && fis.paf.size() == sto.paf.size();
  for (const FIPRA& p : fis.paf) {
    const FIPRA* s = nullptr;
    for (const FIPRA& f : sto.paf)
      if (CmpSSI(f.tit, p.tit) == 0) s = &f;
    // Only a field of the same type and length carries its bytes across.
    if (!s || s->tfbs != p.tfbs || s->lenf != p.lenf) {
      v->same = false;
      continue;
    }
    v->same = v->same && s->ofset == p.ofset;
    v->map.push_back({s->ofset, p.ofset, p.lenf});
  }
  if (v->same)
    v->map.clear();
  else
    v->prec.resize(fis.siz);
  dat.jes->stox = v;
  if (dat.rq > 0) RefreshViewBlk(dat);
  return true;
}

void FreeViewUbn(BDSK& dat) {
  UbnView* v = ViewOf(dat);
  if (!v) return;
  v->Release(dat);
  // A structure that came from a list goes back through that list. AttachViewUbn sets no fisList,
  // so its caller keeps the structure.
  if (v->fisList && v->fis) {
    FISA* f = const_cast<FISA*>(v->fis);
    v->fisList->DelFISA(f);
  }
  delete v;
  // Cleared so that ViewOf does not return the deleted view and a second call ends at once.
  dat.jes->stox = nullptr;
}
