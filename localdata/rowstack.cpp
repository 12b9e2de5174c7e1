// Rows of texts, last in first out, through an unnamed file (see rowstack.h).
#include "localdata/rowstack.h"

#include <cstring>

#include "foundation/sysinfo.h"
#include "foundation/syserr.h"

namespace {

// Four bytes in the machine's own order; the file is read back only by the stack that wrote it, so
// no portable form is needed.
void PutLen(std::string& buf, std::size_t n) {
  const auto v = static_cast<std::uint32_t>(n);
  buf.append(reinterpret_cast<const char*>(&v), sizeof v);
}

// Copied rather than read through a pointer, because cell texts of any length leave the numbers
// unaligned.
std::uint32_t LenAt(const std::string& buf, std::size_t at) {
  std::uint32_t v = 0;
  std::memcpy(&v, buf.data() + at, sizeof v);
  return v;
}

}  // namespace

TextRowStack::TextRowStack(std::size_t bufferBytes) : bufferBytes_(bufferBytes) {}

// A stack that never spilled has nothing to close or to take off the account.
TextRowStack::~TextRowStack() {
  if (file_ == kBadHandle) return;
  FClose(file_);
  PrivateTmpHeld(-static_cast<std::int64_t>(kept_));
}

// The row {"ab", ""} takes 4 bytes for the count, 4 + 2 and 4 + 0 for the cells, and then the
// length 14, which makes 18. The length stands last so that Pop can find the row's start from its
// end. A row is never split between buffers.
bool TextRowStack::Push(const std::vector<std::string>& cells, std::uint32_t& err) {
  err = 0;
  const std::size_t start = buf_.size();
  PutLen(buf_, cells.size());
  for (const std::string& c : cells) {
    PutLen(buf_, c.size());
    buf_ += c;
  }
  PutLen(buf_, buf_.size() - start);
  return buf_.size() < bufferBytes_ || Spill(err);
}

bool TextRowStack::Pop(std::vector<std::string>& cells, std::uint32_t& err) {
  err = 0;
  if (buf_.empty() && (chunks_.empty() || !Unspill(err))) return false;
  const std::size_t end = buf_.size() - sizeof(std::uint32_t);
  // With the 18 bytes of that row alone in the buffer, end is 14 and the row starts at 14 - 14 =
  // 0.
  std::size_t at = end - LenAt(buf_, end);
  cells.resize(LenAt(buf_, at));
  at += sizeof(std::uint32_t);
  for (std::string& c : cells) {
    const std::uint32_t n = LenAt(buf_, at);
    c.assign(buf_, at + sizeof n, n);
    at += sizeof n + n;
  }
  buf_.resize(end - LenAt(buf_, end));
  return true;
}

bool TextRowStack::Spill(std::uint32_t& err) {
  if (file_ == kBadHandle && !OpenPrivateTmpFile("rws", file_, err)) return false;
  // The seek is needed each time, since Unspill moves the file position too.
  if (FSeek64(file_, static_cast<std::int64_t>(fileEnd_)) != static_cast<std::int64_t>(fileEnd_))
    return err = SysLastError(), false;
  if (!FWriteAll(file_, buf_.data(), buf_.size(), err)) return false;
  chunks_.push_back(buf_.size());
  fileEnd_ += buf_.size();
  // Only growth past the longest extent is counted: with kept_ at 200, a buffer ending at 180 adds
  // nothing.
  if (fileEnd_ > kept_) PrivateTmpHeld(static_cast<std::int64_t>(fileEnd_ - kept_)), kept_ = fileEnd_;
  buf_.clear();
  return true;
}

bool TextRowStack::Unspill(std::uint32_t& err) {
  const std::uint64_t size = chunks_.back(), at = fileEnd_ - size;
  if (FSeek64(file_, static_cast<std::int64_t>(at)) != static_cast<std::int64_t>(at)) return err = SysLastError(), false;
  buf_.resize(size);
  if (!FReadAll(file_, buf_.data(), size, err)) return buf_.clear(), false;
  // The chunk is forgotten only after a full read, so a failed one leaves the file's bookkeeping
  // as it was.
  chunks_.pop_back();
  fileEnd_ = at;
  // The buffer read is the file's last: cutting it off gives its space back
  // (where the cut fails the space stays, and the next buffer goes over it).
  if (FSeek64(file_, static_cast<std::int64_t>(at)) == static_cast<std::int64_t>(at) && FTrunc(file_)) {
    PrivateTmpHeld(static_cast<std::int64_t>(at) - static_cast<std::int64_t>(kept_));
    kept_ = at;
  }
  return true;
}
