// Paged object file: a backing store for an object tree (TObjeList).
//
// Every object, its name, its typed parameters and its list of children live in
// slots on 4096-byte pages of one file behind a 256-byte header. Pages are cached
// by number and reach the file only on Save; extra copies of the file can be
// written beside it. Pages can be scrambled with CodeGronsfeld under one or two
// keys that the caller supplies (none is built in).
//
//   uint32_t err;
//   auto f = TBufsOLi::Create(&tree, "objs.bop", "", "", err);  // root = tree
//   f->AddToObj(&tree, child);  f->SaveParam(child, "N", fbtLint, &n);
//   if (!f->Save(err)) ...
//   auto g = TBufsOLi::Open(&other, "objs.bop", "", "", err);
//   g->LoadObj(&other);                         // children and parameters
//
// The object operations raise EBufsOLi; a file whose bytes do not hold together
// raises it with code 13, a page beyond the end of the file with 38. A page that
// cannot be read is never replaced by zeros. Open walks everything the root
// reaches before it hands the file out: a file whose objects are no tree (an
// item reached twice, a child that is its own ancestor, a place outside the file
// or on a page of another kind) or that nests deeper than kTreeDepthBudget is
// refused. Save writes the whole file anew, beside the old one, and renames
// it over the old one once it is complete and on the disk: a failure at any
// step, or a crash, leaves the old file or the complete new one. Nothing
// reaches the file before the first Save; the extra copies are whole files
// written the same way.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "foundation/files.h"
#include "foundation/fisa.h"
#include "foundation/qbject.h"
#include "foundation/replacefile.h"

class TObjeList;

inline constexpr int kOpPageSize = 4096;
inline constexpr int kOpHeaderSize = 256;
inline constexpr std::uint16_t kOpSignature = 0x4F42;  // "BO" on disk
inline constexpr std::uint16_t kOpVersion = 1;

// Error codes carried by EBufsOLi besides those of the file layer.
inline constexpr std::uint32_t kOpErrCorrupt = 13;    // bytes that do not hold together
inline constexpr std::uint32_t kOpErrTruncated = 38;  // a page beyond the end of the file
inline constexpr std::uint32_t kOpErrArgument = 87;   // a request the file cannot serve
inline constexpr std::uint32_t kOpErrNoKey = 5;       // scrambled file opened without a key

// A failure of the paged object file, with the system's code and text.
class EBufsOLi : public std::runtime_error {
 public:
  EBufsOLi(std::uint32_t code, const std::string& text) : std::runtime_error(text), code_(code) {}
  std::uint32_t code() const { return code_; }

 private:
  std::uint32_t code_;
};

// Place of a stored item: page (1-based) and slot (1-based); nil when either is 0.
struct HOBP {
  std::uint32_t page = 0;
  std::uint16_t plot = 0;
  bool Nil() const { return page == 0 || plot == 0; }
  bool operator==(const HOBP&) const = default;
};
std::string HobpText(HOBP p);  // "page:slot"

// Flags of the file header (bit numbers of HFOP.fob); the rest mean nothing.
enum FOPC : std::uint8_t { fobGronsfeld };

// The file header as kept in memory; HfopEncode/HfopDecode give the 256 bytes.
struct HFOP {
  std::uint16_t sgn = 0;
  std::uint16_t ver = 0;
  std::uint32_t qpg = 0;
  HOBP root;
  std::uint32_t enli[8] = {};
  std::uint32_t fob = 0;
};
void HfopEncode(const HFOP& h, unsigned char* out);
HFOP HfopDecode(const unsigned char* in);

// What a save of the paged file also does: flush the file, log each write (colDOB), log a summary.
enum BRCOL : std::uint8_t { colWTH, colFLH, colDOB };
using BUCOL = std::uint8_t;  // A set of BRCOL bits.
inline constexpr BUCOL ColBit(BRCOL c) { return static_cast<BUCOL>(1u << c); }

// One page of the paged object file, as its bytes.
using OPPG = std::array<unsigned char, kOpPageSize>;

// Cached pages by number, in ascending order; the cache owns the buffers.
class TPGAIdx {
 public:
  OPPG* AddBuf(std::uint32_t n);
  // The cached page, or a new zeroed one with yLoad = true for the caller to read.
  OPPG* GetBuf(std::uint32_t n, bool& yLoad);
  void DelBuf(std::uint32_t n) { FBfl.erase(n); }
  std::map<std::uint32_t, std::unique_ptr<OPPG>>& Pages() { return FBfl; }

 private:
  std::map<std::uint32_t, std::unique_ptr<OPPG>> FBfl;
};

// An extra file that receives a whole copy of the file at every save.
struct ECOLB {
  std::string way;
  bool opn = false;  // the copy is made
};
// The extra files that receive whole copies of the file.
class TBFCOLi {
 public:
  std::vector<ECOLB>& Items() { return FItems; }

 private:
  std::vector<ECOLB> FItems;
};

// An object tree kept in a paged file: its header, cached pages and free pages.
class TBufsOLi : public TQbject {
 public:
  // A new, empty file for the tree; obj becomes its root object. A non-empty
  // key1 turns scrambling on (key2 may add a second pass). The file at path is
  // written by the first Save; until then it is not touched. err is 0.
  static std::unique_ptr<TBufsOLi> Create(TObjeList* obj, const std::string& path, std::string_view key1,
                                          std::string_view key2, std::uint32_t& err);
  // An existing file; obj stands for its root object (call LoadObj to fill it).
  // Null with err 13 for a bad header or objects that are no tree (see above),
  // 38 for a file shorter than its pages, 5 for a scrambled file without a key,
  // or the file layer's code.
  static std::unique_ptr<TBufsOLi> Open(TObjeList* obj, const std::string& path, std::string_view key1,
                                        std::string_view key2, std::uint32_t& err);
  ~TBufsOLi() override;
  TBufsOLi(const TBufsOLi&) = delete;
  TBufsOLi& operator=(const TBufsOLi&) = delete;

  // Values by reference: fixed-size types point to FbtSize(type) bytes of their
  // value (fbtAddr to a 32-bit registry id), fbtStrn to a ShortStr, fbtLStr to
  // a std::string.
  void SaveParam(TObjeList* obj, std::string_view name, FINBAT type, const void* value);
  // Stores the zero value of the type that the tag names ("NN", "I8", "RD", "n",
  // "L", "A", "UM"; any other tag an empty text).
  void LoadParam(TObjeList* obj, std::string_view name, const std::string& tag);
  // Once per object: its children (made in memory, not loaded) and parameters.
  void LoadObj(TObjeList* obj);
  void NewName(TObjeList* obj, std::string_view name);
  void AddToObj(TObjeList* parent, TObjeList* child);
  void DelFromObj(HOBP parent, HOBP child);
  // Deletes every stored child (with everything below it) and every parameter
  // of the object; the object itself stays, empty and loaded.
  void ClearObj(TObjeList* obj);

  // An extra file that every Save replaces by a whole copy, before the main
  // file; err is 0.
  bool AddDop(const std::string& path, std::uint32_t& err);
  // Each replaces its file as a whole (see above); false with the system's code.
  // SaveList tries every copy and gives the code of the last that failed, each
  // failure with a line in the error log.
  bool SaveDop(ECOLB& extra, std::uint32_t& err);
  bool SaveList(std::uint32_t& err);
  // The copies, then the file itself: true when the file was saved, whatever
  // became of the copies; DopError tells a copy that was not written (0: all were).
  bool Save(std::uint32_t& err);
  std::uint32_t DopError() const { return FDopErr; }

  HOBP PlaceOf(const TObjeList* obj) const;
  // The object is going: its place is no longer known by its address.
  void Forget(const TObjeList* obj);
  const HFOP& Header() const { return Fhef; }
  std::int32_t SavedBufsCount() const { return Fsvd; }
  void SetCol(BUCOL c) { Fcol = c; }


 private:
  // Where an object was placed in the file, and whether it was read.
  struct Placed {
    HOBP place;
    bool loaded = false;
  };
  struct Segment;
  TBufsOLi(TObjeList* obj, std::string path, FHANDLE h, std::string_view key1, std::string_view key2);

  // Pages
  OPPG& Page(std::uint32_t n);
  OPPG& Last(std::uint32_t n, OPPG& p) {
    FLastN = n;
    FLastP = &p;
    return p;
  }
  void CheckPage(std::uint32_t n, const OPPG& p);
  void Emptied(std::uint32_t n, OPPG& p);
  const unsigned char* DiskBytes(const OPPG& p);
  bool ReadRaw(std::uint32_t n, OPPG& p, std::uint32_t& err);
  bool WriteWhole(FHANDLE h, std::int32_t& changed, std::uint32_t& err);
  // within: the bits the file may hold at most (a copy: the file's own).
  bool Replace(const std::string& path, std::int32_t& changed, std::int64_t& flushNs, std::uint32_t& err,
               std::uint32_t within = 07777);
  int FreeSpace(const OPPG& p) const;
  int SlotOffset(const OPPG& p, int slot) const;
  int SlotSize(std::uint32_t n, int slot);
  // The end offset of each slot of a cached page, by slot number.
  std::vector<std::uint16_t>& Ends(std::uint32_t n) { return FEnds.find(n)->second; }
  int Allocate(std::uint32_t n, int size);
  void Shift(std::uint32_t n, int slot, int pos, int delta);
  void LinkPage(std::uint32_t n, int kind);
  void UnlinkPage(std::uint32_t n);
  HOBP FindSize(int kind, int size);

  // Slots
  std::vector<unsigned char> Read(HOBP at);
  HOBP Store(int kind, const void* data, int size);
  void Overwrite(HOBP at, int pos, const void* data, int size);
  bool Resize(HOBP at, int size);
  void Release(HOBP at);

  // Lists
  struct ListSlot {
    std::vector<unsigned char> b;
    int c, n;
  };
  ListSlot ReadListSlot(HOBP at, int base);
  // Calls f(place, base, slot) for each slot of the list, the first included.
  template <class F> void ForSegments(HOBP at, int base, F f);
  std::vector<HOBP> ListEntries(HOBP at, int base);
  // False when the list's last slot has no room and no slot before it.
  bool AddToList(HOBP at, int base, HOBP entry);
  void AppendTo(HOBP at, int base, HOBP entry);
  bool ChangeInList(HOBP at, int base, HOBP old, const HOBP* with);
  void ReleaseList(HOBP at, int base, bool firstToo);

  // Items
  std::string ReadName(HOBP at);
  HOBP StoreName(std::string_view name);
  void ReadDesk(HOBP at, HOBP& name, HOBP& params);
  void SaveDesk(HOBP at, HOBP name, HOBP params);
  HOBP StoreValue(FINBAT type, const void* value, FINBAT& stored);
  void ReleaseValue(HOBP at, FINBAT type);
  std::string ReadValue(HOBP at, FINBAT type);
  bool FindParam(HOBP obj, std::string_view name, HOBP& rec, HOBP& value, FINBAT& type);
  void ReleaseParams(HOBP list);
  // Deletes the objects at the places given with everything below them.
  void DeleteObjects(std::vector<HOBP> todo);
  void Verify();
  Placed& Known(const TObjeList* obj);
  void Place(const TObjeList* obj, HOBP at, bool loaded);
  void Moved(TObjeList* obj, HOBP from, HOBP to);

  TObjeList* FObj;
  std::string FWay;
  FHANDLE Fhnd;  // the file as last saved or opened; none before a new file's first Save
  HFOP Fhef;
  TPGAIdx FBfs;
  std::int32_t Fsvd = 0;
  std::uint32_t FDopErr = 0;  // the last extra copy that Save could not write
  std::unique_ptr<TBFCOLi> FLDf;
  BUCOL Fcol = 0;
  bool FIsGsf = false;
  std::string Fgsf;
  std::string Fgst;
  OPPG Fgsb{};
  std::unordered_map<const TObjeList*, Placed> FPlaces;
  std::unordered_map<std::uint64_t, const TObjeList*> FAt;        // place -> object, the same pairs
  std::unordered_map<std::uint32_t, std::vector<std::uint16_t>> FEnds;  // page -> end offset of each slot
  std::uint32_t FLastN = 0;  // the page Page gave last (0: none; cached pages are never dropped)
  OPPG* FLastP = nullptr;
};
