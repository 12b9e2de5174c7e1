// The server's SQL dialect on its way to SQLite: literals to parameters, casts, dates.
#include "server/dialect.h"

#include <cctype>
#include <charconv>
#include <cstdio>

#include "dbclient/sqldialect.h"
#include "foundation/cp1251.h"
#include "server/sqlfold.h"

namespace {

bool IsWordChar(char c) {
  auto u = static_cast<unsigned char>(c);
  return std::isalnum(u) || c == '_' || u >= 0x80;
}

// The SQLite type of a dialect type word after AS, or empty when it is none.
const char* CastType(const std::string& word) {
  static const struct { const char* dialect; const char* sqlite; } kTypes[] = {
      {"STRING", "TEXT"},   {"TIMESTAMP", "TEXT"}, {"DATE", "TEXT"},    {"TIME", "TEXT"},
      {"LONGINT", "INTEGER"}, {"INT64", "INTEGER"}, {"BOOLEAN", "INTEGER"}, {"WORD", "INTEGER"},
      {"BYTE", "INTEGER"},  {"DOUBLE", "REAL"},     {"SINGLE", "REAL"},
  };
  for (const auto& t : kTypes)
    if (word == t.dialect) return t.sqlite;
  return nullptr;
}

bool AllDigits(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

}  // namespace

// Reads a quoted literal starting at text[i] == '\''; a doubled quote inside
// counts as one quote. end receives the position after the closing quote.
bool ReadQuotedLiteral(std::string_view text, std::size_t i, std::string& bytes, std::size_t& end) {
  std::string quoted = "'";
  for (std::size_t j = i + 1; j < text.size(); ++j) {
    if (text[j] != '\'') {
      quoted += text[j];
      continue;
    }
    if (j + 1 < text.size() && text[j + 1] == '\'') {
      quoted += "\\39";
      ++j;
      continue;
    }
    quoted += '\'';
    end = j + 1;
    SqlEscape(quoted, sqlDecode, bytes);
    return true;
  }
  return false;
}

TSqlValue LiteralValue(std::string_view bytes) {
  std::string s(bytes);
  int d = 0, mo = 0, y = 0, h = 0, mi = 0, se = 0, n = 0;
  char buf[32];
  if (std::sscanf(s.c_str(), "%2d.%2d.%4d %2d:%2d:%2d%n", &d, &mo, &y, &h, &mi, &se, &n) == 6 &&
      static_cast<std::size_t>(n) == s.size()) {
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", y, mo, d, h, mi, se);
    return TSqlValue::MakeText(buf);
  }
  if (std::sscanf(s.c_str(), "%2d.%2d.%4d%n", &d, &mo, &y, &n) == 3 && static_cast<std::size_t>(n) == s.size() &&
      n >= 8) {
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", y, mo, d);
    return TSqlValue::MakeText(buf);
  }
  if (std::sscanf(s.c_str(), "%2d:%2d:%2d%n", &h, &mi, &se, &n) == 3 && static_cast<std::size_t>(n) == s.size()) {
    std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", h, mi, se);
    return TSqlValue::MakeText(buf);
  }
  return TSqlValue::MakeText(cp1251::Cp1251ToUtf8(s));
}

std::vector<TSqlValue> TSqlText::Bindings(const std::vector<TSqlValue>& params) const {
  std::vector<TSqlValue> all(params.begin(), params.end());
  if (literals.empty()) return all;
  all.resize(kMaxMarkers);
  all.insert(all.end(), literals.begin(), literals.end());
  return all;
}

bool TranslateSql(std::string_view text, TSqlText& out, std::int32_t& err) {
  err = 0;
  out = TSqlText{};
  std::string sql;  // 1251 until the end
  std::string lastWord;
  for (std::size_t i = 0; i < text.size();) {
    char c = text[i];
    if (c == '\'') {
      std::string bytes;
      std::size_t end = 0;
      if (!ReadQuotedLiteral(text, i, bytes, end)) {
        err = kErrSyntax;
        return false;
      }
      out.literals.push_back(LiteralValue(bytes));
      sql += "?" + std::to_string(kMaxMarkers + out.literals.size());
      i = end;
      lastWord.clear();
    } else if (c == '"' || c == '`' || c == '[') {
      char close = c == '[' ? ']' : c;
      std::size_t end = text.find(close, i + 1);
      if (end == std::string_view::npos) {
        err = kErrSyntax;
        return false;
      }
      sql.append(text.substr(i, end + 1 - i));
      i = end + 1;
      lastWord.clear();
    } else if (c == '-' && i + 1 < text.size() && text[i + 1] == '-') {
      std::size_t end = text.find('\n', i);
      i = end == std::string_view::npos ? text.size() : end;
    } else if (c == '/' && i + 1 < text.size() && text[i + 1] == '*') {
      std::size_t end = text.find("*/", i + 2);
      if (end == std::string_view::npos) {
        err = kErrSyntax;
        return false;
      }
      sql += ' ';
      i = end + 2;
    } else if (c == '?') {
      if (++out.markers > kMaxMarkers) {
        err = kErrSyntax;
        return false;
      }
      sql += "?" + std::to_string(out.markers);
      ++i;
      lastWord.clear();
    } else if (IsWordChar(c)) {
      std::size_t j = i;
      while (j < text.size() && IsWordChar(text[j])) ++j;
      std::string word = FoldUpper1251(text.substr(i, j - i));
      const char* cast = lastWord == "AS" ? CastType(word) : nullptr;
      if (cast) {
        sql += cast;
        // string(n): the length means nothing to SQLite.
        std::size_t k = j;
        while (k < text.size() && text[k] == ' ') ++k;
        if (k < text.size() && text[k] == '(') {
          std::size_t close = text.find(')', k);
          if (close != std::string_view::npos && AllDigits(text.substr(k + 1, close - k - 1))) j = close + 1;
        }
      } else {
        sql.append(text.substr(i, j - i));
      }
      lastWord = word;
      i = j;
    } else {
      if (c != ' ' && c != '\t' && c != '\r' && c != '\n') lastWord.clear();
      sql += c;
      ++i;
    }
  }
  out.sql = cp1251::Cp1251ToUtf8(sql);
  return true;
}

bool ParseParamText(std::string_view text, std::vector<TSqlValue>& values, std::int32_t& err) {
  err = 0;
  values.clear();
  std::size_t i = 0;
  auto skipBlanks = [&] {
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\r' || text[i] == '\n')) ++i;
  };
  skipBlanks();
  if (i == text.size()) return true;
  for (;;) {
    skipBlanks();
    if (i < text.size() && text[i] == '\'') {
      std::string bytes;
      std::size_t end = 0;
      if (!ReadQuotedLiteral(text, i, bytes, end)) {
        err = kErrSyntax;
        return false;
      }
      values.push_back(FoldUpper1251(bytes) == "NULL" ? TSqlValue{} : LiteralValue(bytes));
      i = end;
    } else {
      std::size_t end = text.find(',', i);
      if (end == std::string_view::npos) end = text.size();
      std::string item(text.substr(i, end - i));
      while (!item.empty() && (item.back() == ' ' || item.back() == '\t')) item.pop_back();
      std::string up = FoldUpper1251(item);
      std::int64_t n = 0;
      double r = 0;
      auto intEnd = std::from_chars(item.data(), item.data() + item.size(), n);
      auto realEnd = std::from_chars(item.data(), item.data() + item.size(), r);
      if (up == "TRUE" || up == "FALSE") {
        values.push_back(TSqlValue::MakeInt(up == "TRUE"));
      } else if (up == "NULL") {
        values.emplace_back();
      } else if (!item.empty() && intEnd.ec == std::errc() && intEnd.ptr == item.data() + item.size()) {
        values.push_back(TSqlValue::MakeInt(n));
      } else if (!item.empty() && realEnd.ec == std::errc() && realEnd.ptr == item.data() + item.size()) {
        values.push_back(TSqlValue::MakeReal(r));
      } else if (item.size() >= 1 && item[0] == '#' && item.size() % 2 == 1) {
        std::string bytes;
        for (std::size_t k = 1; k + 1 < item.size() + 1 && k < item.size(); k += 2) {
          unsigned v = 0;
          auto res = std::from_chars(item.data() + k, item.data() + k + 2, v, 16);
          if (res.ec != std::errc() || res.ptr != item.data() + k + 2) {
            err = kErrSyntax;
            return false;
          }
          bytes += static_cast<char>(v);
        }
        values.push_back(TSqlValue::MakeBlob(bytes));
      } else {
        err = kErrSyntax;
        return false;
      }
      i = end;
    }
    skipBlanks();
    if (i == text.size()) return true;
    if (text[i] != ',') {
      err = kErrSyntax;
      return false;
    }
    ++i;
  }
}
