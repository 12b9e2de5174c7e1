// UTF-8 to 1251 by the launcher's own tables, 1251 to UTF-8, adapter addresses.
#include "launcher/utf8ansi.h"

#include <ifaddrs.h>
#include <linux/if_packet.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>

#include "foundation/cp1251.h"
#include "foundation/numtext.h"

namespace {

// Turns UTF-8 bytes into single 1251 bytes and lists adapter addresses as text. Utf8ToAnsi walks
// its input once, asks Utf8SeqLen how long each non-ASCII sequence is, and passes two- and
// three-byte ones to table functions that give back exactly one character. The way back,
// AnsiToUtf8, leaves the work to the foundation's code page module. ListMacAddresses takes raw
// records from an adapter source, SystemAdapters by default, then filters, sorts and formats them;
// the two halves share no state.
constexpr char kOpenGuillemet = static_cast<char>(0xAB);
constexpr char kCloseGuillemet = static_cast<char>(0xBB);

char Guillemet(char g, bool keep) { return keep ? g : '"'; }

}  // namespace

int Utf8SeqLen(std::uint8_t b) {
  if ((b & 0xE0) == 0xC0) return 2;
  if ((b & 0xF0) == 0xE0) return 3;
  if ((b & 0xF8) == 0xF0) return 4;
  return 0;
}

char Utf8Pair2Ansi(std::uint8_t b1, std::uint8_t b2, bool keepGuillemets) {
  const unsigned v = (unsigned{b1} << 8) | b2;
  // The letter blocks are contiguous in both encodings, so a fixed offset on the second byte is
  // enough: D0 90 gives 90 + 30 = C0, and D1 80 gives 80 + 70 = F0.
  if (v >= 0xD090 && v <= 0xD0BF) return static_cast<char>(b2 + 0x30);
  if (v >= 0xD180 && v <= 0xD18F) return static_cast<char>(b2 + 0x70);
  switch (v) {
    case 0xC2A0: case 0xC2AC: case 0xC2B4: case 0xC3B6: case 0xCE99: return ' ';
    case 0xC2AB: case 0xCABA: case 0xCB9D: return Guillemet(kOpenGuillemet, keepGuillemets);
    case 0xC2BB: return Guillemet(kCloseGuillemet, keepGuillemets);
    case 0xC2B0: case 0xC2BA: case 0xCB9A: case 0xD992: return static_cast<char>(0x94);
    case 0xC2B2: return '2';
    case 0xC2B7: return '-';
    case 0xC2B8: return ',';
    case 0xC2B9: return '1';
    case 0xC2BC: case 0xC2BD: case 0xC2BE: return '/';
    case 0xCC81: return static_cast<char>(0xF3);
    case 0xCE84: return '\'';
    case 0xD081: return static_cast<char>(0xA8);
    case 0xD086: return 'I';
    case 0xD191: return static_cast<char>(0xB8);
    default: return '?';
  }
}

char Utf8Triple2Ansi(std::uint8_t b1, std::uint8_t b2, std::uint8_t b3, bool keepGuillemets) {
  switch ((unsigned{b1} << 16) | (unsigned{b2} << 8) | b3) {
    case 0xE28091: case 0xE28093: case 0xE28094: return '-';
    case 0xE28099: return '\'';
    case 0xE2809C: return Guillemet(kOpenGuillemet, keepGuillemets);
    case 0xE2809D: return Guillemet(kCloseGuillemet, keepGuillemets);
    case 0xE280A2: return static_cast<char>(0x95);
    case 0xE28496: return static_cast<char>(0xB9);
    case 0xEE8089: case 0xEF80AF: return ' ';
    default: return '?';
  }
}

void Utf8ToAnsi(std::string_view s, bool keepGuillemets, std::string& result) {
  // The result is emptied before the input is read, so s must not view the same string. Each
  // sequence yields at most one byte, so the input's size is enough to reserve.
  result.clear();
  result.reserve(s.size());
  // A sequence cut short by the end reads its missing bytes as 0.
  auto at = [&](std::size_t i) -> std::uint8_t {
    return i < s.size() ? static_cast<std::uint8_t>(s[i]) : 0;
  };
  std::size_t i = 0;
  while (i < s.size()) {
    const std::uint8_t b = at(i);
    if (b < 0x80) {
      result += static_cast<char>(b);
      ++i;
      continue;
    }
    switch (Utf8SeqLen(b)) {
      case 2:
        result += Utf8Pair2Ansi(b, at(i + 1), keepGuillemets);
        // The step is taken whatever the second byte was, so D0 followed by "A" becomes one "?"
        // and the "A" is consumed. At the end of the text i may pass s.size(), which ends the
        // loop.
        i += 2;
        break;
      case 3:
        result += Utf8Triple2Ansi(b, at(i + 1), at(i + 2), keepGuillemets);
        i += 3;
        break;
      default:
        // Steps over one byte, not four: after F0 in F0 9F 98 80 the three continuation bytes also
        // have length 0 and are dropped one by one.
        ++i;
    }
  }
}

void AnsiToUtf8(std::string_view s, std::string& result) { result = cp1251::Cp1251ToUtf8(s); }

bool SystemAdapters(std::vector<AdapterInfo>& out) {
  out.clear();
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) return false;
  for (const ifaddrs* a = list; a; a = a->ifa_next) {
    // An interface entry may come without an address, so the pointer is tested before the family
    // is read.
    if (!a->ifa_addr || a->ifa_addr->sa_family != AF_PACKET) continue;
    const auto* ll = reinterpret_cast<const sockaddr_ll*>(a->ifa_addr);
    AdapterInfo info;
    info.index = static_cast<unsigned>(ll->sll_ifindex);
    info.loopback = (a->ifa_flags & IFF_LOOPBACK) != 0;
    // The reported length is capped at the size of the address field, so the copy can't run past
    // it.
    const std::size_t n = std::min<std::size_t>(ll->sll_halen, sizeof ll->sll_addr);
    info.address.assign(ll->sll_addr, ll->sll_addr + n);
    out.push_back(std::move(info));
  }
  freeifaddrs(list);
  return true;
}

std::unique_ptr<TSList> ListMacAddresses(const AdapterSource& source) {
  auto list = std::make_unique<TSList>();
  std::vector<AdapterInfo> adapters;
  if (!source(adapters)) return list;
  // Loopback goes first, so it doesn't count towards kMaxAdapters.
  std::erase_if(adapters, [](const AdapterInfo& a) { return a.loopback; });
  if (adapters.size() > kMaxAdapters) return list;
  std::stable_sort(adapters.begin(), adapters.end(),
                   [](const AdapterInfo& a, const AdapterInfo& b) { return a.index < b.index; });
  for (const AdapterInfo& a : adapters) {
    std::string line;
    for (std::size_t k = 0; k < a.address.size(); ++k) {
      if (k) line += '-';
      line += ByteHex(a.address[k]).view();
    }
    list->Adds(line);
  }
  return list;
}
