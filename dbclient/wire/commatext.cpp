// Comma texts of commands 9, 17 and 19: builders for the client, readers for the server.
#include "dbclient/wire/commatext.h"

#include <algorithm>
#include <charconv>
#include <limits>
#include <vector>

#include "dbclient/wire/protocol.h"

void CommaText::Add(std::int64_t v) {
  char b[24];
  const auto r = std::to_chars(b, b + sizeof b, v);
  Add(std::string_view(b, static_cast<std::size_t>(r.ptr - b)));
}

void CommaText::AddQuoted(std::string_view text) {
  s_ += '"';
  s_.append(text);
  s_ += '"';
  s_ += ',';
}

bool CommaItemOk(std::string_view name) {
  return name.find_first_of(",\"") == std::string_view::npos;
}

namespace {

bool Fail(std::int32_t& err, std::int32_t code) {
  err = code;
  return false;
}

bool ReadInt(std::string_view s, std::int32_t& v) {
  const auto r = std::from_chars(s.data(), s.data() + s.size(), v);
  return r.ec == std::errc() && r.ptr == s.data() + s.size() && !s.empty();
}

// Takes the next item up to its comma; false when no comma is left.
bool NextItem(std::string_view& rest, std::string_view& item) {
  const std::size_t c = rest.find(',');
  if (c == std::string_view::npos) return false;
  item = rest.substr(0, c);
  rest.remove_prefix(c + 1);
  return true;
}

bool ReadVersion(std::string_view& rest) {
  std::string_view v;
  return NextItem(rest, v) && v == "v1";
}

// True when `s` is one balanced structure "{...}" that closes on its last byte;
// quoted item texts are plain text.
bool WholeStructure(std::string_view s) {
  if (s.empty() || s.front() != '{') return false;
  int depth = 0;
  bool quoted = false;
  for (std::size_t i = 0; i < s.size(); ++i) {
    const char c = s[i];
    if (c == '"') quoted = !quoted;
    if (quoted || c == '"') continue;
    if (c == '{' || c == '[') ++depth;
    if (c == '}' || c == ']') {
      if (--depth < 0) return false;
      if (depth == 0 && i + 1 != s.size()) return false;
    }
  }
  return depth == 0 && !quoted;
}

// The structure part is absent when the caller sent no structure.
bool StructurePart(std::string_view s) { return s.empty() || WholeStructure(s); }

// For every i, whether s from i on is a structure part, in one pass from the
// end: where a suffix holds an even number of quotes (as a whole structure
// must), a byte after i is quoted exactly when an odd number of quotes follows
// it, whatever i is. So one balance b(j) of unquoted opening less closing
// brackets from j to the end serves every start: s[i..] is whole when s[i] is
// an unquoted "{", b(i) = 0 and b(j) < 0 for every j between i and the end
// (the depth stays above 0 until the last byte closes it).
std::vector<bool> StructureSuffixes(std::string_view s) {
  const std::size_t n = s.size();
  std::vector<bool> whole(n + 1, false);
  whole[n] = true;
  bool odd = false;                                          // quotes from i on
  std::int64_t b = 0;                                        // b(i)
  std::int64_t highest = std::numeric_limits<std::int64_t>::min();  // b(j), i < j < n
  for (std::size_t i = n; i-- > 0;) {
    if (i + 1 < n) highest = std::max(highest, b);
    const char c = s[i];
    if (c == '"') {
      odd = !odd;
    } else if (!odd) {
      if (c == '{' || c == '[') ++b;
      if (c == '}' || c == ']') --b;
    }
    whole[i] = c == '{' && !odd && b == 0 && highest < 0;
  }
  return whole;
}

}  // namespace

bool BuildConnText(const ConnItems& c, std::string& out, std::int32_t& err) {
  err = 0;
  if (!CommaItemOk(c.name) || !CommaItemOk(c.usr)) return Fail(err, errRsvBadParameter);
  CommaText t;
  t.AddBool(c.yNU);
  t.Add(std::int64_t{c.hp});
  t.Add(c.name);
  t.Add(c.usr);
  t.Add(c.psw);
  out = t.str();
  return true;
}

bool ParseConnText(std::string_view text, ConnItems& c, std::int32_t& err) {
  err = 0;
  std::string_view rest = text, yNU, hp, name, usr;
  if (!ReadVersion(rest) || !NextItem(rest, yNU) || !NextItem(rest, hp) ||
      !NextItem(rest, name) || !NextItem(rest, usr) || rest.empty() || rest.back() != ',' ||
      (yNU != "0" && yNU != "1") || !ReadInt(hp, c.hp))
    return Fail(err, errRsvBadData);
  c.yNU = yNU == "1";
  c.name = name;
  c.usr = usr;
  c.psw = rest.substr(0, rest.size() - 1);
  return true;
}

bool BuildOpenTableText(const OpenItems& o, std::string& out, std::int32_t& err) {
  err = 0;
  if (!CommaItemOk(o.name)) return Fail(err, errRsvBadParameter);
  CommaText t;
  t.Add(std::int64_t{o.hdb});
  t.Add(o.name);
  t.Add(std::int64_t{o.hw});
  t.AddRaw(o.structure);
  out = t.str();
  return true;
}

bool ParseOpenTableText(std::string_view text, OpenItems& o, std::int32_t& err) {
  err = 0;
  std::string_view rest = text, hdb, name, hw;
  if (!ReadVersion(rest) || !NextItem(rest, hdb) || !NextItem(rest, name) ||
      !NextItem(rest, hw) || !ReadInt(hdb, o.hdb) || !ReadInt(hw, o.hw) || !StructurePart(rest))
    return Fail(err, errRsvBadData);
  o.name = name;
  o.sel.clear();
  o.structure = rest;
  return true;
}

bool BuildOpenCursorText(const OpenItems& o, std::string& out, std::int32_t& err) {
  err = 0;
  if (!CommaItemOk(o.name)) return Fail(err, errRsvBadParameter);
  CommaText t;
  t.Add(std::int64_t{o.hdb});
  t.Add(o.name);
  t.AddQuoted(o.sel);
  t.Add(std::int64_t{o.hw});
  t.AddRaw(o.structure);
  out = t.str();
  return true;
}

bool ParseOpenCursorText(std::string_view text, OpenItems& o, std::int32_t& err) {
  err = 0;
  std::string_view rest = text, hdb, name;
  if (!ReadVersion(rest) || !NextItem(rest, hdb) || !NextItem(rest, name) ||
      !ReadInt(hdb, o.hdb) || rest.empty() || rest.front() != '"')
    return Fail(err, errRsvBadData);
  // The SELECT ends at the first quote after which ",<window>," and a whole
  // structure follow; quotes inside the SELECT cannot end it early. Which
  // suffixes are whole is known beforehand, so many quotes cost no more than
  // one pass each.
  const std::vector<bool> whole = StructureSuffixes(rest);
  for (std::size_t q = rest.find('"', 1); q != std::string_view::npos; q = rest.find('"', q + 1)) {
    std::string_view after = rest.substr(q + 1), hw;
    if (after.empty() || after.front() != ',') continue;
    after.remove_prefix(1);
    if (!NextItem(after, hw) || !ReadInt(hw, o.hw) || !whole[rest.size() - after.size()]) continue;
    o.name = name;
    o.sel = rest.substr(1, q - 1);
    o.structure = after;
    return true;
  }
  return Fail(err, errRsvBadData);
}
