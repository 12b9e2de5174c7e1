// The launcher's text conversions between UTF-8 and code page 1251, and the list
// of the machine's network adapter addresses.
//
// Utf8ToAnsi reads text from outside (the update service's replies) with its own
// small tables: Cyrillic letters and some punctuation convert, other two- and
// three-byte sequences become "?", four-byte sequences and stray bytes vanish.
// The keep-guillemets flag turns the quote-like sequences into 1251 guillemets
// instead of a straight double quote. Nothing beyond the end of the text is read.
//
// ListMacAddresses gives one line per adapter ("AA-BB-CC-DD-EE-FF"), loopback
// skipped, in interface-index order; the adapter source is injectable for tests.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/xlist.h"

// 2, 3 or 4 for a lead byte of that sequence length; 0 otherwise.
int Utf8SeqLen(std::uint8_t b);
char Utf8Pair2Ansi(std::uint8_t b1, std::uint8_t b2, bool keepGuillemets);
char Utf8Triple2Ansi(std::uint8_t b1, std::uint8_t b2, std::uint8_t b3, bool keepGuillemets);
void Utf8ToAnsi(std::string_view s, bool keepGuillemets, std::string& result);
void AnsiToUtf8(std::string_view s, std::string& result);

// One adapter as the operating system reports it.
struct AdapterInfo {
  unsigned index = 0;
  bool loopback = false;
  std::vector<std::uint8_t> address;
};
// Lists the computer's network adapters; false when they cannot be read.
using AdapterSource = std::function<bool(std::vector<AdapterInfo>& out)>;

// More adapters than this give an empty list, as an overflowing adapter table
// always has.
inline constexpr std::size_t kMaxAdapters = 16;

// The adapters of this machine from getifaddrs (AF_PACKET); false when unreadable.
bool SystemAdapters(std::vector<AdapterInfo>& out);
std::unique_ptr<TSList> ListMacAddresses(const AdapterSource& source = SystemAdapters);
