// The property byte stream: numbered, typed values of a toolkit object.
//
// One format carries a window's and its controls' design values (constant
// streams compiled into the programs), their snapshots (taken before the
// user's settings are applied and compared when the window closes) and the
// values of controls created from settings. An entry is a number byte (0-254)
// and a value by the property's type code:
//
//   2 character    1 byte           18 string   length byte n, n bytes (1251)
//   7 integer      4 bytes, LE      29 enum     1 byte, the ordinal
//   10 Boolean     1 byte           30 set      count byte k, k bytes; member m
//   33 object      the nested object's entries and its own 255    is bit m%8 of byte m/8
//
// A stream ends at the byte 255 or at its length; a nested object always ends
// with 255. One open stream at a time: the window reads, writes and compares
// for itself and for all its controls.
//
//   s.BegProps(data, sizeof data - 1);
//   for (std::uint8_t n; s.NextProp(n);) if (n == 4) SetLeft(s.PropInt());
//   s.EndProps();
//
//   s.BegFix(); s.FixInt(4, Left()); s.FixEnd(); s.EndFix(snapshot);
//   s.BegCmp(snapshot); ... s.EndCmp();
//
// A read past the end gives the type's default (0, false, blank, "") and leaves
// the cursor where it stands; nothing is ever read outside the stream.
//
// A snapshot's integer entry may stand for a number the window no longer
// shows: a value the user or the settings gave, scaled since by a change of
// the screen. It is then led by kGivenMark and that number (4 bytes, LE); the
// entry holds the value the window showed. Compared, it reads as the value
// shown, and Given tells the number it stands for.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Type codes of properties, shared with the script language's class registry.
enum TPropCode : std::uint8_t {
  pcChar = 2, pcInt = 7, pcBool = 10, pcStr = 18, pcEnum = 29, pcSet = 30, pcObject = 33
};

inline constexpr std::uint8_t kPropEnd = 255;
inline constexpr std::uint8_t kGivenMark = 254;  // a snapshot's entry of a given number follows
inline constexpr std::int32_t kFixBlock = 512;

// A control's property stream: numbered properties with typed values, read and written in order.
class TPropStream {
 public:
  // ---- reading
  // Opens data[0 .. high] for reading.
  void BegProps(const std::uint8_t* data, std::int32_t high);
  void EndProps();
  // False at the end of the data or at the end byte; otherwise the number.
  bool NextProp(std::uint8_t& number);
  std::int32_t PropInt();
  bool PropBool();
  std::uint8_t PropByte();
  char PropChar();
  std::string PropStr();
  // A set's bytes as member bits (members past 31 are read and dropped).
  std::uint32_t PropSet();
  // True while a stream is open for reading (design values are recorded then).
  bool Loading() const { return FlpDat != nullptr && !writing_ && !comparing_; }

  // ---- writing
  // every: the snapshot of a control a settings text made, which takes every
  // row its class can give, saved or not (EveryRow while it is open).
  void BegFix(bool every = false);
  void FixInt(std::uint8_t number, std::int32_t value);
  // At most 255 bytes are written; the length byte always tells how many.
  void FixStr(std::uint8_t number, std::string_view value);
  void FixBool(std::uint8_t number, bool value);
  void FixByte(std::uint8_t number, std::uint8_t value);
  void FixChar(std::uint8_t number, char value);
  // Members 0 .. count - 1 of the bits.
  void FixSet(std::uint8_t number, std::uint32_t bits, int count);
  void FixB(std::uint8_t byte);
  void FixEnd() { FixB(kPropEnd); }
  // Hands over the buffer in its allocated length (a multiple of 512, the
  // unused tail zero).
  void EndFix(std::vector<std::uint8_t>& out);

  // ---- comparing: a snapshot read with the reading operations
  void BegCmp(const std::vector<std::uint8_t>& snapshot, bool every = false);
  void EndCmp();
  bool EveryRow() const { return every_; }
  // While comparing: the number the entry last begun stands for, when it is
  // a given one (the settings hold it while the value shown is the entry's).
  const std::optional<std::int32_t>& Given() const { return given_; }
  void ForgetGiven() { given_.reset(); }

  // The cursor, for a reader that looks ahead and goes back.
  std::int32_t Pos() const { return FlpPtr; }
  void SetPos(std::int32_t pos) { FlpPtr = pos; }
  // While marks is set, each entry a read begins past the last one marked
  // (and each end byte) has its start marked: a walk that reads every entry,
  // going back or not, cuts the stream into its entries; numbers, when set,
  // gets the start of each entry read as an integer. Null stops it.
  void MarkEntries(std::vector<std::int32_t>* marks, std::vector<std::int32_t>* numbers = nullptr) {
    marks_ = marks;
    numbers_ = numbers;
  }

 private:
  bool Remains(std::int32_t n) const { return FlpDaz - FlpPtr >= n; }
  void Room(std::int32_t n);
  void Put(std::uint8_t b) { fix_[static_cast<std::size_t>(FlpPtr++)] = b; }

  const std::uint8_t* FlpDat = nullptr;
  std::int32_t FlpDaz = 0;
  std::int32_t FlpPtr = 0;
  bool writing_ = false;
  bool comparing_ = false;
  bool every_ = false;
  std::vector<std::uint8_t> fix_;
  std::vector<std::int32_t>* marks_ = nullptr;
  std::vector<std::int32_t>* numbers_ = nullptr;
  std::int32_t entry_ = 0;  // where the entry last begun starts
  std::optional<std::int32_t> given_;
};
