// Record-structure descriptors and field types.
//
// Every record the system handles is a flat byte block described by a FISA: the
// structure's name, size, key field and an array of FIPRA field descriptors. A
// field occupies lenf bytes from the 1-based position ofset (its first byte is
// record[ofset - 1]); numbers inside records are little-endian.
//
//   FINBAT t = fld.tfbs;  FbtSize(t);  FbtToSqlType(t, fld.lenf, text);
//   int64_t id = GetKeyValue(rec, fisa);  SetKeyValue(rec, fisa, id + 1);
//
// In memory the descriptors use native layout; names are owned strings of at most
// 255 bytes. A FISA is not copyable because its special references (kem ... rad)
// point into its own field array; moving keeps them valid.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/shortstr.h"

// Field base types; the value is the ordinal that files and the wire carry.
enum FINBAT : std::uint8_t {
  fbtNone, fbtVirt, fbtChar, fbtByte, fbtWord, fbtSint, fbtIntr, fbtLint, fbtReal, fbtStrn,
  fbtBool, fbtSing, fbtDoub, fbtExtd, fbtComp, fbtInt8, fbtCard, fbtCurr, fbtLStr, fbtAddr,
  fbtRez3, fbtRez4, fbtRez5, fbtRez6, fbtRez7, fbtRez8, fbtDate, fbtTime, fbtDaTi, fbtNums,
  fbtBits, fbtMemo, fbtBlob, fbtObjc, fbtProc
};
inline constexpr int kFinbatCount = 35;

// Logical field kinds: what a field means beyond its base type (a key, a moment,
// a link, a memo), as a structure's text declares it. The three xx values keep
// their places in the order.
enum LOGBAT : std::uint8_t {
  lbtNONE, lbtKEY, lbtMOMINP, lbtHOST, lbtMOMEDT, lbtLINK, lbtMOMDLT, lbtDINK, lbtSECKEY,
  lbtGDRKEY, lbtSECFLD, lbtSECFLV, lbtBITSET, lbtDATE, lbtTIME, lbtCLASS, xxlbtSECDBF,
  lbtMULFIL, lbtTYPS, lbtNIO, lbtBUT, lbtREL, lbtKIND, lbtMEMO, lbtIMAGE, lbtLNKALSxx,
  lbtGDRKAYxx, lbtMEMOF, lbtBLOBS, lbtWEBBRW, lbtRAD, lbtRowID, lbtUpdUM, lbtUpdID
};
inline constexpr int kLogbatCount = 34;

// Small enumerations of field descriptors: editing mode, where a field's key comes
// from, how a key value is given, and the key's editing mode.
enum TIGLGF : std::uint8_t { tlfFedt, tlfNedt };
enum TBLKEY : std::uint8_t { tbkNone, tbkSelf, tbkAndr };  // How a table key is formed.
// How a key value is given.
enum GIVKEY : std::uint8_t { gvkNone, gvkSelf, gvkLast, gvkMmul, gvkAndr };
enum TIGKEY : std::uint8_t { tgkNone, tgkFedt, tgkNedt };  // How a key field may be edited.

// Descriptor of an enumeration: through it the data-bound controls show values by
// caption. sgn is the short signature (may be null), qel the value count, ena the
// value names, eca the captions, nam the type name, bts the bit-set type name.
struct HENUM {
  const ShortStr* sgn;  // short signature; may be null
  std::int32_t qel;  // number of values
  const std::string_view* ena;  // the value names
  const std::string_view* eca;  // the captions
  std::string_view nam;  // the type name
  std::string_view bts;  // the bit-set type name
};
extern const HENUM FinbatEnum;

// A field's domain (allowed values with their texts). Its layout belongs to the
// record-structure text of the database client.
struct FIDOMA;

// One field of a record structure FISA (name, type, position, length, domain),
// made when a structure is read from its text or built in code.
struct FIPRA {
  std::string tit;            // field name
  char typ = 0;               // type letter; "D", "T", "M" mark date, time, date-time
  std::uint16_t ofset = 0;    // 1-based byte position in the record
  std::uint16_t lenf = 0;     // length in bytes
  FINBAT tfbs = fbtNone;      // base type
  LOGBAT logf = lbtNONE;      // logical kind
  std::uint16_t ordn = 0;     // 1-based number of the field in its structure
  FIDOMA* doma = nullptr;     // domain, null when none
  bool sycr = false;          // the domain is a copy owned by the structure list
};

// One record structure, identified by the pair (tit, tdb).
struct FISA {
  std::string tit;             // structure name
  std::string tdb;             // database or source the structure belongs to
  std::uint16_t qfl = 0;       // number of fields; paf holds exactly qfl
  std::vector<FIPRA> paf;      // the fields in field order
  std::uint16_t siz = 0;       // record size in bytes
  FIPRA* kem = nullptr;        // key field (lbtKEY or the one iem names)
  std::uint16_t iem = 0;       // 1-based number of the key field, 0 when none
  FIPRA* dem = nullptr;        // lbtMOMEDT field
  FIPRA* dam = nullptr;        // lbtMOMINP field
  FIPRA* uem = nullptr;        // lbtLINK field
  FIPRA* uam = nullptr;        // lbtHOST field
  FIPRA* rad = nullptr;        // lbtRAD field
  std::int32_t utg = -1;       // unique number of a temporary structure's name; -1 or 0 when none
  FIPRA* upd = nullptr;        // never set
  std::int64_t use = 0;        // how many holders share the structure

  FISA() = default;
  FISA(const FISA&) = delete;
  FISA& operator=(const FISA&) = delete;
  FISA(FISA&&) = default;
  FISA& operator=(FISA&&) = default;
};

// Static part of the older field descriptor.
struct UNISTRSTAT {
  bool nfld = false;  // kept for the windows that show descriptors
  std::uint16_t ofset = 0;     // 1-based position
  std::uint16_t len = 0;       // length; 0 means the descriptor is not a field
  char typ = 0;                // type letter
  char typs = 0;  // kept for the windows that show descriptors
  std::uint32_t tih = 0;       // position of the field's texts in the names image
  std::uint8_t tzp = 0, tzs = 0, tzl = 0;  // stored sizes of the first three texts
  std::uint8_t dl1 = 0, dl2 = 0;  // kept for the windows that show descriptors
  FINBAT tfbs = fbtNone;  // base type
  LOGBAT logf = lbtNONE;  // logical kind
};

// The field descriptor a structure-description procedure delivers, one per field.
// This unit reads usta, pat and mera; the rest belongs to the windows that show it.
struct BZUNISTR {
  UNISTRSTAT usta;  // the static part
  std::string tic;  // kept for the windows that show descriptors
  std::string pat;             // prefix put before the field name
  std::uint8_t qzt = 0, dlm = 0;  // from here to lbld: kept for the windows that show descriptors
  char tpf = 0;
  std::int32_t Width = 0;
  std::uint16_t OtsZ = 0, OtsD = 0;
  std::uint8_t mpc = 0;
  TIGLGF lftm = tlfFedt;
  void* relt = nullptr;
  TBLKEY srck = tbkNone;
  GIVKEY typk = gvkNone;
  TIGKEY timk = tgkNone;
  std::uint8_t dlx1 = 0, dlx2 = 0;
  void* Hnd = nullptr;
  bool yEdtF = false;
  FIDOMA* mera = nullptr;      // the field's domain
  void* will = nullptr;
  void* lbld = nullptr;
};

// Structure parameters a structure-description procedure fills.
struct BZSTRUPAR {
  std::uint16_t zStruct = 0;   // record size
  std::uint16_t zKey = 0;      // key size
  std::uint16_t ofKey = 0;     // key position
  std::uint16_t ofStr = 0;  // kept; nothing reads it
  ShortStr nStruct;            // structure name, at most 32 characters
  std::string RelsFields;  // kept; nothing reads it
};

// Fixed byte size of a value of the type; 0 when the length comes from lenf.
int FbtSize(int t);

// Key field access: fbtWord, fbtLint and fbtInt8 keys only.
std::int64_t GetKeyValue(const void* rec, const FISA& x);
bool SetKeyValue(void* rec, const FISA& x, std::int64_t value);

void FisaToStruPar(BZSTRUPAR& par, const FISA& x);

// A structure-description procedure: mode 1 fills the parameters and the field
// descriptors, mode 3 only the parameters, mode 0 releases what mode 1 took.
using BZInifType = bool (*)(int mode, BZSTRUPAR& par, std::vector<BZUNISTR>& fields);

// The names image from which field texts of BZUNISTR descriptors are read. The
// caller keeps the bytes alive while they are set; an empty span means none.
void SetNamesImage(const void* data, std::size_t size);
// Text part 0-3 of a descriptor (short string stored whole: length byte and
// characters). Empty when no image is set, the part is unknown or the text would
// lie outside the image.
void GetUNISTRText(const BZUNISTR& d, int part, ShortStr& out);

// Fills a field from a descriptor: the folded name (prefix first), type letter,
// position, length, base type, logical kind and domain; ordn and sycr stay.
void UNISTRtoFLD(const BZUNISTR& d, FIPRA& f);
// True when name, position and base type agree. Otherwise text gets three lines,
// each ended by CR LF, the descriptor's value first; it is emptied on every call.
bool CmpUNISTRFld(const BZUNISTR& d, const FIPRA& f, std::string& text);

// Enumeration texts. Values outside the tables give the tables' placeholders.
void FbtToStr(int t, std::string& s);
void FbtToConst(int t, std::string& s);
ShortStr FbtToConstS(int t);
ShortStr FbtToStrS(int t);
void FbtToSqlType(int t, int len, std::string& s);
ShortStr LbtToConstS(int t);
