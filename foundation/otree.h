// Object trees with typed parameters.
//
// A TObjeList is a named object with an ordered list of parameter lines and an
// ordered list of children; the whole tree shares the root's lock. Names are
// folded to upper case (UpStr), so callers may use any case:
//
//   TObjeList root("Demo");
//   TObjeList* sys = root.GetObjek("sys");        // made on first use
//   sys->SetValueNN("level", 3);                  // line LEVEL:NN=3
//   int32_t n = sys->GetValueNN("level");
//   std::string text = root.OutS();               // the text form (otree_text.cpp)
//
// Parameter lines read NAME[:TAG]=value. The tag says how the value is read:
// NN 32-bit integer, I8 64-bit integer, A address value, RD double, n byte,
// L Boolean, UM moment (BZDATIM); an untagged line holds plain text, without
// CR or LF (setters drop them, for each would start a line of its own). Reading a
// parameter that does not exist appends it with an empty value and the reader's
// tag, so a tree records every parameter that was asked for.
//
// Children are owned by their parent and die with it (Clear or destruction).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "foundation/aindex.h"
#include "foundation/dates.h"
#include "foundation/files.h"
#include "foundation/fisa.h"
#include "foundation/xlist.h"

class TObjeList;

// How deep a tree read from outside (its text form, a paged file) may nest: an
// object this deep below its root gets no children. The one budget of every
// loader, so that every tree they build can be walked and destroyed.
inline constexpr int kTreeDepthBudget = 1000;
// The read error of a text file whose text did not load whole (a closer with
// nothing to close, nesting past the budget): "Не удалось прочитать строку файла".
inline constexpr std::uint32_t kTreeTextNotWhole = 400018;
// The largest text file a tree loads or saves (settings and installation
// files hold a few kilobytes); a larger one is neither read nor written:
// kTreeTextTooBig, "Файл больше допустимого размера".
inline constexpr std::int64_t kTreeTextMax = std::int64_t{4} << 20;
inline constexpr std::uint32_t kTreeTextTooBig = 400024;
// The read error of a text file that begins with the UTF-8 byte-order mark:
// its text is not the single-byte text of the form, so it is not read (and
// never written over): "Файл в кодировке UTF-8, а не Windows-1251".
inline constexpr std::uint32_t kTreeTextUtf8 = 400023;

// The parameter lines of one object; locking locks the owning object.
class TOparList : public TSList {
 public:
  explicit TOparList(TObjeList* owner) : FPar(owner) {}

  // True when the line belongs to the (folded) name; then PtrVal is the 1-based
  // position of the value and Typ the tag ("" for an untagged line).
  bool FindPar(std::string_view name, const std::string& line);
  std::int32_t PtrVal() const { return FPtrVal; }
  const std::string& Typ() const { return FTyp; }

  void SetValueT(std::string_view name, std::string_view tag, std::string_view text);
  // The first line of the name: its value and tag. A missing line is appended
  // with the caller's tag and an empty value; tag and text then stay as given.
  void GetValueT(std::string_view name, std::string& tag, std::string& text);

  void SetValue(std::string_view name, std::string_view text) { SetValueT(name, "", text); }
  std::string GetValue(std::string_view name);

  void SetValueNN(std::string_view name, std::int32_t v);
  void SetValueA(std::string_view name, std::uint64_t v);
  void SetValuen(std::string_view name, std::uint8_t v);
  void SetValueRD(std::string_view name, double v);
  void SetValueL(std::string_view name, bool v);
  void SetValueUM(std::string_view name, BZDATIM v);

  // 0, 0.0, false when the line has another tag or its text does not convert.
  std::int32_t GetValueNN(std::string_view name);
  std::uint64_t GetValueA(std::string_view name);
  std::uint8_t GetValuen(std::string_view name);
  double GetValueRD(std::string_view name);
  bool GetValueL(std::string_view name);
  BZDATIM GetValueUM(std::string_view name);

  // Appends a line for a value of a base type without looking for an existing
  // one: fbtLint, fbtInt8, fbtAddr, fbtDoub, fbtByte, fbtBool, fbtDaTi tagged;
  // fbtStrn (ShortStr) and fbtLStr (std::string) untagged; any other type
  // untagged with an empty text. value points to a value of that type.
  void AddTyped(std::string_view name, FINBAT type, const void* value);

  void Lock() override;
  void UnLock() override;

 private:
  // The first line of the name, or null; sets PtrVal and Typ.
  std::string* Find(std::string_view name);
  std::string Read(std::string_view name, std::string_view tag);

  TObjeList* FPar;
  std::int32_t FPtrVal = -1;
  std::string FTyp;
};

// The children of an object by name: the folded name cut to 64 bytes, an
// insertion number that keeps equal names in insertion order, and the child.
struct OBLKEY {
  std::uint8_t len;
  char name[64];
  std::uint64_t seq;
  TObjeList* child;
};

// The index of an object's children by folded name.
class TOBLIndex : public TAIndex {
 public:
  TOBLIndex() : TAIndex(0, sizeof(OBLKEY)) {}
  // The first child entered under the name (its first 64 bytes), null when none.
  OBLKEY* FindItem(std::string_view name);
  void AddItem(std::string_view name, std::uint64_t seq, TObjeList* child);
  void DelItem(std::string_view name, std::uint64_t seq);
  // The entry after the one FindItem or NextItem gave, among those of the same
  // 64-byte name; null at the end of that run.
  OBLKEY* NextItem();

  int CompareKeys(const void* a, const void* b) override;
  int CompareKeysShort(const void* a, const void* b) override;

 private:
  static OBLKEY Key(std::string_view name, std::uint64_t seq);
  OBLKEY FRun{};
};

// The children of an object by identity: each child with its list element,
// ordered by the child's address. Every child added is entered.
struct OPLKEY {
  TObjeList* child;
  void* element;
};

// The index of an object's children by address.
class TOPLIndex : public TAIndex {
 public:
  TOPLIndex() : TAIndex(0, sizeof(OPLKEY)) {}
  void AddItem(TObjeList* child, void* element);
  int CompareKeys(const void* a, const void* b) override;
  int CompareKeysShort(const void* a, const void* b) override { return CompareKeys(a, b); }
};

class TBufsOLi;

// The framework's named object tree: objects with typed parameters and children, under one lock.
class TObjeList : public TXList {
 public:
  // A root with its own lock.
  explicit TObjeList(std::string_view name);
  ~TObjeList() override;

  const std::string& Name() const { return FName; }
  // Folds the name and re-enters the object in its parent's name index.
  void SetName(std::string_view name);
  TObjeList* Parent() const { return FParent; }
  TOparList& Params() { return Fpars; }

  std::string GetValue(std::string_view n) { return Fpars.GetValue(n); }
  void SetValue(std::string_view n, std::string_view v) { Fpars.SetValue(n, v); }
  std::int32_t GetValueNN(std::string_view n) { return Fpars.GetValueNN(n); }
  void SetValueNN(std::string_view n, std::int32_t v) { Fpars.SetValueNN(n, v); }
  std::uint64_t GetValueA(std::string_view n) { return Fpars.GetValueA(n); }
  void SetValueA(std::string_view n, std::uint64_t v) { Fpars.SetValueA(n, v); }
  std::uint8_t GetValuen(std::string_view n) { return Fpars.GetValuen(n); }
  void SetValuen(std::string_view n, std::uint8_t v) { Fpars.SetValuen(n, v); }
  double GetValueRD(std::string_view n) { return Fpars.GetValueRD(n); }
  void SetValueRD(std::string_view n, double v) { Fpars.SetValueRD(n, v); }
  bool GetValueL(std::string_view n) { return Fpars.GetValueL(n); }
  void SetValueL(std::string_view n, bool v) { Fpars.SetValueL(n, v); }
  BZDATIM GetValueUM(std::string_view n) { return Fpars.GetValueUM(n); }
  void SetValueUM(std::string_view n, BZDATIM v) { Fpars.SetValueUM(n, v); }

  // The child of that name (exactly, after folding); appended when there is none.
  TObjeList* GetObjek(std::string_view name);
  // Appends a child even when one of the same name exists.
  TObjeList* AddObj(std::string_view name);
  bool EsGibtObjek(std::string_view name);
  TObjeList* FirstObjek();
  TObjeList* NextObjek();
  TObjeList* GFirstObjekL(SLNELES& saved);
  TObjeList* GNextObjekL(SLNELES& saved);

  // Removes every parameter line and destroys every child; the name stays.
  // With a backing file the stored children and parameters go as well.
  void Clear() override;
  void Lock() override;
  void UnLock() override;

  // Called on the root: an object is being destroyed; a parameter got a value
  // that converts for its tag (value points to it, type says how to read it;
  // an untagged text comes as a std::string_view).
  virtual void SubFreed(TObjeList* obj);
  virtual void ParamSet(TObjeList* obj, std::string_view name, const void* value, FINBAT type);
  // Protocol text; a child hands it to its root, the root's default drops it.
  virtual void OutProt(const std::string& text);
  // Called on the root for every child added while the tree has a backing
  // file; the result becomes the child's DRa. The default gives null.
  virtual void* SubAdded(TObjeList* child);

  // The paged backing file (pagedfile.h), made for this tree's root. Given to
  // the root, which then owns it, it serves the whole tree: an object's
  // children and parameters are loaded from it before the object's first use
  // (a failure goes to OutProt and the exception passes on), every value a line
  // takes is written through as the line reads it (a text that does not convert
  // for its tag as zero), a parameter read but missing is recorded with its zero
  // value, added and renamed children are recorded, and Clear empties the
  // object in the file too, so that a reload gives the tree that was saved.
  TBufsOLi* Bul() const { return FBul; }
  void SetBul(TBufsOLi* file);
  // Detaches the backing file from the whole tree and releases it.
  void ClearBul();
  // Saves the backing file; true with err 0 when the tree has none.
  bool SaveBufsFile(std::uint32_t& err);
  std::int32_t SavedBufsCount() const;

  // The text form: parameter lines, opener, children, closer (otree_text.cpp).
  virtual std::string OutS();
  // Saves the text form to path through FileSave (replacefile.h); false (path
  // untouched) when any step fails, when a name holds a line break or when
  // the text is longer than a load takes (kTreeTextTooBig). A new file is
  // owner-only; a replaced one keeps its mode.
  bool SaveToFile(const std::string& path);
  // The same with the failure's code in err (400019 for a line break in a
  // name). seen, when given, is what the load saw of the file: a
  // file changed or made since is not written over (kErrFileChanged); it
  // takes the stamp of the file saved.
  bool SaveToFile(const std::string& path, std::uint32_t& err, FileStamp* seen = nullptr);
  // Replaces the content by the text form in the buffer; false only for a
  // closer with nothing to close. Lines end in CR LF, as the writer ends them,
  // or in CR or LF alone, as an editor may have left them.
  bool LoadFromX(const char* buf, std::size_t n);
  bool LoadFromStri(std::string_view text) { return LoadFromX(text.data(), text.size()); }
  // False, with the tree unchanged, for a missing, empty or unreadable file;
  // the file is read whole into memory first, so that one cut short or failing
  // while it is read gives its read error (kErrHandleEof), never a crash.
  bool LoadFromFile(const std::string& path);
  // The same; readErr tells an unreadable file (the system's error code, or
  // kTreeTextTooBig, kTreeTextUtf8) and a file whose text did not load whole
  // (kTreeTextNotWhole; the tree holds what came before the damage) from one
  // that was read whole, empty or not (0). seen, when given, takes what the
  // load saw of the file, for SaveToFile.
  bool LoadFromFile(const std::string& path, std::uint32_t& readErr, FileStamp* seen = nullptr);

  void* Owner() const { return FOwner; }
  void SetOwner(void* owner) { FOwner = owner; }
  // Fields that belong to the tree's user; the tree never reads them.
  void* DRa() const { return FDRa; }
  void SetDRa(void* v) { FDRa = v; }
  std::uint8_t DRc() const { return FDRc; }
  void SetDRc(std::uint8_t v) { FDRc = v; }
  void SetMut(bool v) { FMut = v; }

 private:
  friend class TOparList;
  // The constructor of children: no lock of their own, the root's is theirs.
  struct CreateSub {};
  TObjeList(std::string_view name, TObjeList* parent, CreateSub);
  TObjeList* Root() { return FGross ? FGross : this; }
  TObjeList* Child(void* body) const { return body ? *static_cast<TObjeList**>(body) : nullptr; }
  TObjeList* Find(const std::string& folded);
  void Index(TObjeList* child);
  // Appends the text form; false when a stored name or line holds a line break.
  bool OutTo(std::string& out);
  // Clear in memory only, as the object goes.
  void Drop();
  // Brings the object's content in from the backing file once.
  void LoadBul();
  std::string DottedPath() const;
  // Calls f on this object and every object below it, without recursion.
  template <class F> void ForTree(F f);

  TObjeList* FParent = nullptr;
  void* FOwner = nullptr;
  std::string FName;
  TOparList Fpars{this};
  TOBLIndex* FIdx = nullptr;
  TOPLIndex* FIda = nullptr;
  THECSE* Focs = nullptr;
  TBufsOLi* FBul = nullptr;
  bool Fbly = false;       // the content is in from the backing file
  bool FLoading = false;   // it is coming in now: children added are not recorded
  TObjeList* FGross = nullptr;
  std::uint64_t FSeq = 0;       // insertion numbers handed to children
  std::uint64_t FIdxSeq = 0;    // this object's insertion number in its parent's index
  void* FDRa = nullptr;
  std::uint8_t FDRc = 0;
  bool FMut = false;
  InstanceCount count_{MemObjeList};
};

// Conversions of the parameter texts, shared with the text form's loader.
// Integers: leading blanks, a sign, decimal digits or hexadecimal after "$" or
// "0x", nothing after; reals: decimal or scientific with "."; moments: StrToDaTi
// with two-digit years 50-61 read as 2050-2061.
// Hexadecimal gives the bit pattern; decimal must fit the type. Address values
// take unsigned decimal up to 2^64 - 1 as well.
bool ParInt64(std::string_view text, std::int64_t& v);
bool ParAddr(std::string_view text, std::uint64_t& v);
bool ParReal(std::string_view text, double& v);
bool ParMoment(std::string_view text, BZDATIM& v);
// The 23-character scientific form of "RD" values: " 1.50000000000000E+0000".
std::string RealText23(double v);
