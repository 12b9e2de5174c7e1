// JSON-shaped object tree.
//
// A TJObjeList is a named object with children and typed properties. Unlike
// TObjeList, names keep their letter case and everything keeps the order in
// which it was first asked for; there is no lock and no text form here (the
// launcher's writer derives from TObjeListSO):
//
//   TJObjeList root("request");
//   TJObjeList* dev = root.GObjek("device");     // made on first use
//   dev->SValue("mac", "00:11:22:33:44:55");
//   dev->SValueL("new", true);
//   std::string mac = dev->GValue("mac");
//
// Each property holds one value of a base type. A setter meeting a property of
// another type re-makes it with its own type in the same place (nested
// properties stay); a getter meeting another type gives its type's zero value
// and leaves the property as it is.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

#include "foundation/fisa.h"
#include "foundation/qbject.h"

// One property of a framework JSON object (TJObjeList), made when an object is
// read or built. The value is typed by fbt; siz is the size the value takes in
// the system's records (1, 4 or 8 bytes, 0 for types without a buffer).
struct HPJOU {
  HPJOU* prv = nullptr;
  HPJOU* nxt = nullptr;
  std::string name;
  FINBAT fbt = fbtNone;
  std::variant<std::monostate, std::uint8_t, bool, std::int32_t, std::string, std::uint64_t,
               double, std::int64_t>
      buf;
  std::int32_t siz = 0;
  std::uint8_t pre = 0;  // for the writer's use
  HPJOU* fdm = nullptr;  // nested properties
  HPJOU* ldm = nullptr;
};

// Buffer size of a property made with the type.
std::int32_t JPropSize(FINBAT t);

// A light object tree for JSON: names keep their case, children and properties their order.
class TJObjeList : public TQbject {
 public:
  explicit TJObjeList(std::string_view name);
  ~TJObjeList() override;
  TJObjeList(const TJObjeList&) = delete;
  TJObjeList& operator=(const TJObjeList&) = delete;

  const std::string& Name() const { return FName; }
  TJObjeList* Parent() const { return FParent; }
  // The children in order, walked with the object's own cursor (nil at the
  // end); GObjek moves the same cursor. The cursor is no part of the tree's
  // value, so a writer walks a const tree.
  TJObjeList* GetFirstObjek() const { return FCur = FFir; }
  TJObjeList* GetNextObjek() const { return FCur = FCur ? FCur->Fnxt : nullptr; }
  HPJOU* FirstProp() const { return FPfir; }
  bool AsArray() const { return FAsArray; }
  void SetAsArray(bool v) { FAsArray = v; }

  // The first child of exactly that name; appended when there is none.
  TJObjeList* GObjek(std::string_view name);
  int Count() const;

  std::string GValue(std::string_view name);
  void SValue(std::string_view name, std::string_view text);
  std::uint64_t GValueA(std::string_view name);
  void SValueA(std::string_view name, std::uint64_t addr);
  bool GValueL(std::string_view name);
  void SValueL(std::string_view name, bool flag);

 protected:
  std::string FName;
  TJObjeList* FParent = nullptr;
  TJObjeList* FFir = nullptr;
  TJObjeList* FLst = nullptr;
  TJObjeList* Fprv = nullptr;
  TJObjeList* Fnxt = nullptr;
  bool FAsArray = false;
  HPJOU* FPfir = nullptr;
  HPJOU* FPlst = nullptr;
  HPJOU* FPFind = nullptr;
  mutable TJObjeList* FCur = nullptr;
  HPJOU* FPCur = nullptr;

 private:
  // The first property of the name, appended with the type when there is none.
  HPJOU* Prop(std::string_view name, FINBAT type);
  // Prop, re-made with the type when it holds another one.
  HPJOU* PropForSet(std::string_view name, FINBAT type);
};

// The tree with the fields of the launcher's JSON writer (block chain and
// object index); the writer itself lives with the launcher.
class TObjeListSO : public TJObjeList {
 public:
  explicit TObjeListSO(std::string_view name) : TJObjeList(name) {}
  ~TObjeListSO() override;

 protected:
  std::int32_t Fzpag = 0;
  std::int32_t Fzbuf = 0;
  void* Ffir = nullptr;
  void* Flst = nullptr;
  void* Fbur = nullptr;
  std::int32_t Fpbuf = 0;
  std::int32_t Fqbuf = 0;
  std::int32_t Fout = -1;
  std::string FInfoSaveTreeToFile;
  TJObjeList** FObjIdx = nullptr;
  std::int32_t FQbjIdx = 0;
};
