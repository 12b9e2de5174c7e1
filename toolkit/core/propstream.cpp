// Reader, writer and comparer of property byte streams.
#include "toolkit/core/propstream.h"

#include "foundation/lebytes.h"

#include <algorithm>

// high is the index of the last byte, not a length: 4 opens five bytes and -1 opens an empty
// stream. Null data counts as length 0 whatever high says, so the first NextProp returns false.
// The bytes are not copied and must stay in place until EndProps.
void TPropStream::BegProps(const std::uint8_t* data, std::int32_t high) {
  FlpDat = data;
  FlpDaz = data ? std::max(0, high + 1) : 0;
  FlpPtr = 0;
  writing_ = false;
  comparing_ = false;
}

void TPropStream::EndProps() {
  FlpDat = nullptr;
  FlpDaz = 0;
}

bool TPropStream::NextProp(std::uint8_t& number) {
  given_.reset();
  if (!Remains(1)) return false;
  entry_ = FlpPtr;
  // A reader that went back with SetPos meets the same entries again; taking only starts past the
  // last mark keeps the list ascending and free of duplicates.
  if (marks_ && (marks_->empty() || FlpPtr > marks_->back())) marks_->push_back(FlpPtr);
  // The 6 bytes are the mark, its 4-byte number and the entry's own number byte. Outside a
  // comparison 254 is returned as an ordinary property number.
  if (comparing_ && FlpDat[FlpPtr] == kGivenMark && Remains(6)) {
    given_ = GetI32(&FlpDat[FlpPtr + 1]);
    FlpPtr += 5;
  }
  number = FlpDat[FlpPtr++];
  // The end byte is consumed too, so after a nested object the owner reads on at its own next
  // entry.
  return number != kPropEnd;
}

std::int32_t TPropStream::PropInt() {
  if (numbers_) numbers_->push_back(entry_);
  if (!Remains(4)) return 0;
  const std::int32_t v = GetI32(&FlpDat[FlpPtr]);
  FlpPtr += 4;
  return v;
}

std::uint8_t TPropStream::PropByte() { return Remains(1) ? FlpDat[FlpPtr++] : 0; }

bool TPropStream::PropBool() { return PropByte() != 0; }

char TPropStream::PropChar() { return Remains(1) ? static_cast<char>(FlpDat[FlpPtr++]) : ' '; }

std::string TPropStream::PropStr() {
  const std::uint8_t n = PropByte();
  // On a cut string the length byte is already consumed, and the cursor stays on the first text
  // byte.
  if (!Remains(n)) return "";
  std::string s(reinterpret_cast<const char*>(FlpDat + FlpPtr), n);
  FlpPtr += n;
  return s;
}

std::uint32_t TPropStream::PropSet() {
  const std::uint8_t k = PropByte();
  std::uint32_t bits = 0;
  for (int i = 0; i < k; ++i) {
    const std::uint8_t b = PropByte();
    // Bytes past the fourth must still be read to reach the next entry, but shifting a 32-bit
    // value by 32 or more is undefined.
    if (i < 4) bits |= static_cast<std::uint32_t>(b) << (8 * i);
  }
  return bits;
}

void TPropStream::BegFix(bool every) {
  every_ = every;
  fix_.assign(kFixBlock, 0);
  FlpDat = fix_.data();
  FlpDaz = kFixBlock;
  FlpPtr = 0;
  writing_ = true;
  comparing_ = false;
}

void TPropStream::Room(std::int32_t n) {
  // With the cursor at 510, an integer entry of 5 bytes needs 515, so the buffer grows from 512 to
  // 1024.
  while (FlpPtr + n > FlpDaz) {
    FlpDaz += kFixBlock;
    fix_.resize(static_cast<std::size_t>(FlpDaz), 0);
  }
  // resize may move the buffer, so the pointer is taken again.
  FlpDat = fix_.data();
}

void TPropStream::FixInt(std::uint8_t number, std::int32_t value) {
  Room(5);
  Put(number);
  std::uint8_t b[4];
  PutI32(b, value);
  for (std::uint8_t c : b) Put(c);
}

void TPropStream::FixStr(std::uint8_t number, std::string_view value) {
  const std::size_t n = std::min<std::size_t>(value.size(), 255);
  Room(static_cast<std::int32_t>(n) + 2);
  Put(number);
  Put(static_cast<std::uint8_t>(n));
  for (std::size_t i = 0; i < n; ++i) Put(static_cast<std::uint8_t>(value[i]));
}

void TPropStream::FixBool(std::uint8_t number, bool value) { FixByte(number, value ? 1 : 0); }

void TPropStream::FixByte(std::uint8_t number, std::uint8_t value) {
  Room(2);
  Put(number);
  Put(value);
}

void TPropStream::FixChar(std::uint8_t number, char value) { FixByte(number, static_cast<std::uint8_t>(value)); }

void TPropStream::FixSet(std::uint8_t number, std::uint32_t bits, int count) {
  // Rounds up to whole bytes: 9 members take 2 bytes, and 0 members take none, leaving just the
  // number and a zero count.
  const int k = (std::max(0, count) + 7) / 8;
  Room(k + 2);
  Put(number);
  Put(static_cast<std::uint8_t>(k));
  for (int i = 0; i < k; ++i) {
    std::uint8_t b = 0;
    for (int j = 0; j < 8; ++j) {
      const int m = 8 * i + j;
      if (m < count && m < 32 && (bits >> m & 1)) b |= static_cast<std::uint8_t>(1 << j);
    }
    Put(b);
  }
}

void TPropStream::FixB(std::uint8_t byte) {
  Room(1);
  Put(byte);
}

void TPropStream::EndFix(std::vector<std::uint8_t>& out) {
  out = std::move(fix_);
  // A moved-from vector is left in an unspecified state; clearing makes it empty for certain.
  fix_.clear();
  FlpDat = nullptr;
  FlpDaz = 0;
  writing_ = false;
  every_ = false;
}

void TPropStream::BegCmp(const std::vector<std::uint8_t>& snapshot, bool every) {
  every_ = every;
  // Only a pointer into the snapshot is kept, so the vector must neither change nor go away before
  // EndCmp.
  FlpDat = snapshot.empty() ? nullptr : snapshot.data();
  FlpDaz = static_cast<std::int32_t>(snapshot.size());
  FlpPtr = 0;
  writing_ = false;
  comparing_ = true;
}

void TPropStream::EndCmp() {
  FlpDat = nullptr;
  FlpDaz = 0;
  FlpPtr = 0;
  comparing_ = false;
  every_ = false;
  given_.reset();
}
