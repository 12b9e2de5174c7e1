// Comma texts: the payloads of commands 9, 17 and 19.
//
// A comma text starts with the version token "v1," and lists its items, each
// followed by ","; numbers are decimal, Booleans "1" or "0". Items are written
// unchanged, so a name holding "," or a double quote would shift the items the
// server reads: the builders refuse such names (errRsvBadParameter). The
// password of command 9 may hold anything, since the reader takes it as all
// that lies between the fifth comma and the final one. The SELECT of command
// 19 sits between double quotes; the reader takes it from the first quote after
// the view name to the last quote followed by ",<window>,{", which is where the
// structure part begins (structure names never hold a quote).
//
// Builders are used by the client's requests, readers by the server.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Builds a comma text item by item.
class CommaText {
 public:
  CommaText() : s_("v1,") {}
  void Add(std::string_view item) { s_.append(item); s_ += ','; }
  void Add(std::int64_t v);
  void AddBool(bool v) { Add(v ? "1" : "0"); }
  void AddQuoted(std::string_view text);
  // Appends raw text (the structure part) with no comma after it.
  void AddRaw(std::string_view text) { s_.append(text); }
  const std::string& str() const { return s_; }

 private:
  std::string s_;  // the text so far
};

// True when a name can travel as one comma-text item.
bool CommaItemOk(std::string_view name);

// Command 9: "v1," yNU "," hp "," Name "," usr "," psw ",".
struct ConnItems {
  bool yNU = false;  // passed to the server as is (1 when the service clones a connection)
  std::int32_t hp = 0;  // passed to the server as is (the remote handle of a cloned connection)
  std::string name, usr, psw;  // the connection's name, the user's name and the password
};
bool BuildConnText(const ConnItems& c, std::string& out, std::int32_t& err);
bool ParseConnText(std::string_view text, ConnItems& c, std::int32_t& err);

// Command 17: "v1," database "," Name "," hw "," structure part.
// Command 19: "v1," database "," ViewName "," dq sel dq "," hw "," structure part.
struct OpenItems {
  std::int32_t hdb = 0;  // the database handle
  std::string name;       // table (17) or view (19)
  std::string sel;        // SELECT text, command 19 only
  std::int32_t hw = 0;  // number of the calling window (0 when none)
  std::string structure;  // the structure part of the FisaText, from its "{"
};
bool BuildOpenTableText(const OpenItems& o, std::string& out, std::int32_t& err);
bool ParseOpenTableText(std::string_view text, OpenItems& o, std::int32_t& err);
bool BuildOpenCursorText(const OpenItems& o, std::string& out, std::int32_t& err);
bool ParseOpenCursorText(std::string_view text, OpenItems& o, std::int32_t& err);
