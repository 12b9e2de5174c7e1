// ShortStr: a string of at most 255 bytes held inline, the system's short string
// for names and keys. Longer text is cut at 255 bytes on assignment and append,
// which is the rule every short-string field of the system follows. The type is
// trivially copyable, so it may sit in raw record bodies and be moved with memcpy.
#pragma once

#include <algorithm>
#include <compare>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

// A short string of at most 255 bytes.
class ShortStr {
 public:
  static constexpr std::size_t kMax = 255;

  constexpr ShortStr() = default;
  ShortStr(std::string_view s) { assign(s); }
  ShortStr(const char* s) { assign(s); }
  ShortStr(const std::string& s) { assign(s); }

  ShortStr& operator+=(std::string_view s) {
    const std::size_t n = std::min(s.size(), kMax - len_);
    if (n) std::memcpy(buf_ + len_, s.data(), n);
    len_ = static_cast<std::uint8_t>(len_ + n);
    return *this;
  }
  ShortStr& operator+=(char c) { return *this += std::string_view(&c, 1); }

  constexpr std::size_t size() const { return len_; }
  constexpr bool empty() const { return len_ == 0; }
  constexpr const char* data() const { return buf_; }
  char* data() { return buf_; }
  constexpr char operator[](std::size_t i) const { return buf_[i]; }
  char& operator[](std::size_t i) { return buf_[i]; }
  // Shortens (never lengthens) the string.
  void resize(std::size_t n) { if (n < len_) len_ = static_cast<std::uint8_t>(n); }

  constexpr std::string_view view() const { return {buf_, len_}; }
  constexpr operator std::string_view() const { return view(); }
  std::string str() const { return std::string(view()); }

  friend bool operator==(const ShortStr& a, std::string_view b) { return a.view() == b; }
  friend auto operator<=>(const ShortStr& a, std::string_view b) { return a.view() <=> b; }

 private:
  void assign(std::string_view s) {
    len_ = static_cast<std::uint8_t>(std::min(s.size(), kMax));
    if (len_) std::memcpy(buf_, s.data(), len_);
  }

  std::uint8_t len_ = 0;
  char buf_[kMax]{};
};

// The characters of a fixed character array up to its first NUL, at most 255.
template <std::size_t N>
ShortStr ArrToShortStr(const char (&a)[N]) {
  return ShortStr(std::string_view(a, strnlen(a, std::min(N, ShortStr::kMax))));
}
