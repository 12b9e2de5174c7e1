// The tree walk, the value forms and the string encodings of the JSON writer.
#include "launcher/jsontext.h"

#include "foundation/cp1251.h"
#include "foundation/dates.h"
#include "foundation/numtext.h"
#include "launcher/jsonrecords.h"
#include "launcher/utf8ansi.h"

namespace {

// Writes an object tree as JSON into the FText of the tree's root. AsJSON resets the text and the
// error, AsJSONstream climbs to the root, and Writer recurses from the given object, parameters
// first and child objects after them. Address parameters go through DoJSONvalueOut to JsonRecords,
// whose failure is kept in FError until AsJSON checks it at the end. The escape functions also
// serve the short strings of the record writer.
constexpr char kHex[] = "0123456789ABCDEF";

void PutUnit(std::string& out, char16_t u) {
  out += "\\u";
  for (int shift = 12; shift >= 0; shift -= 4) out += kHex[(u >> shift) & 0xF];
}

// Quote and backslash get a backslash; other control characters become \u00XX.
// Returns false for a byte it leaves to the caller.
bool PutAscii(std::string& out, unsigned char c) {
  if (c == '"' || c == '\\') {
    out += '\\';
    out += static_cast<char>(c);
  } else if (c < 32) {
    PutUnit(out, c);
  } else if (c < 128) {
    out += static_cast<char>(c);
  } else {
    return false;
  }
  return true;
}

// A buffer holding another type gives a zero or empty value instead of throwing.
template <typename T>
T Get(const HPJOU& p) {
  const T* v = std::get_if<T>(&p.buf);
  return v ? *v : T{};
}

// The four bytes of a date as the parameter stores them: day, month, year word.
BZDATEL DateOf(std::int32_t v) {
  // For example 0x07E50305 splits into day 5, month 3 and year 0x07E5, which is 2021.
  const auto u = static_cast<std::uint32_t>(v);
  BZDATEL d;
  d.d = static_cast<std::uint8_t>(u);
  d.m = static_cast<std::uint8_t>(u >> 8);
  d.j = static_cast<std::uint16_t>(u >> 16);
  return d;
}

// Adds the quotes only; callers encode the text beforehand, or a quote inside it would end the
// string early.
std::string Quoted(std::string_view s) { return "\"" + std::string(s) + "\""; }

// Writes an object tree as JSON text.
class Writer {
 public:
  explicit Writer(TJsonObjeList& root) : root_(root) {}

  void Object(const TJObjeList& o) {
    root_.AsJSONout(o.AsArray() ? "[" : "{");
    // Shared by both loops below, so a comma also separates the last parameter from the first
    // child object.
    bool first = true;
    for (const HPJOU* p = o.FirstProp(); p; p = p->nxt) {
      Member(first, p->name);
      // This type marks a list: its elements hang from fdm and are written without their names.
      if (p->fbt == fbtNone) {
        root_.AsJSONout(" [");
        for (const HPJOU* e = p->fdm; e; e = e->nxt) {
          if (e != p->fdm) root_.AsJSONout(",");
          Value(*e);
        }
        root_.AsJSONout("]");
      } else {
        Value(*p);
      }
    }
    // GetNextObjek is not told where the walk stands, so the loop body must not begin another walk
    // over o; the recursion walks the children of c.
    for (const TJObjeList* c = o.GetFirstObjek(); c; c = o.GetNextObjek()) {
      if (o.AsArray()) {
        if (!first) root_.AsJSONout(",");
        first = false;
      } else {
        Member(first, c->Name());
      }
      Object(*c);
    }
    root_.AsJSONout(o.AsArray() ? "]" : "}");
  }

 private:
  void Member(bool& first, std::string_view name) {
    if (!first) root_.AsJSONout(",");
    first = false;
    root_.AsJSONout(Quoted(root_.CodeJSON(name)) + ":");
  }

  void Value(const HPJOU& p) {
    switch (p.fbt) {
      case fbtByte: return root_.AsJSONout(std::to_string(Get<std::uint8_t>(p)));
      case fbtLint: return root_.AsJSONout(std::to_string(Get<std::int32_t>(p)));
      case fbtBool: return root_.AsJSONout(Get<bool>(p) ? "true" : "false");
      case fbtDoub: return root_.AsJSONout(StrRealT(p.pre, Get<double>(p)));
      case fbtInt8: return root_.AsJSONout(std::to_string(Get<std::int64_t>(p)));
      case fbtLStr: return root_.AsJSONout(Quoted(root_.CodeJSON(Get<std::string>(p))));
      // Written without quotes, because the value is itself a JSON object.
      case fbtAddr: return root_.DoJSONvalueOut(p.name, Get<std::uint64_t>(p));
      case fbtDate:
        return root_.AsJSONout(Quoted(DatelToStr(DateOf(Get<std::int32_t>(p)), p.pre == 4 ? 10 : 8, 0)));
      case fbtDaTi:
        return root_.AsJSONout(Quoted(DaTiToStrF(static_cast<BZDATIM>(Get<std::int32_t>(p)), 17, 0)));
      // The member's name is already out, so an unknown type still needs some value after it.
      default: return root_.AsJSONout("\"\"");
    }
  }

  TJsonObjeList& root_;
};

}  // namespace

std::string JsonEscapeAnsi(std::string_view s) {
  std::string out;
  out.reserve(s.size() + 2);
  for (char ch : s) {
    const auto c = static_cast<unsigned char>(ch);
    if (c == '\t') out += ' ';
    else if (!PutAscii(out, c)) out += ch;
  }
  return out;
}

std::string JsonEscapeUnicode(std::string_view s) {
  std::string out;
  out.reserve(s.size() + 2);
  for (char ch : s) {
    const auto c = static_cast<unsigned char>(ch);
    if (!PutAscii(out, c)) PutUnit(out, cp1251::kHigh[c - 0x80]);
  }
  return out;
}

void AsJSONstream(const TJObjeList& o) {
  // The climb only finds where to write; the text still begins at o, and it is added to what FText
  // already holds.
  const TJObjeList* root = &o;
  while (root->Parent()) root = root->Parent();
  // Only a writer's root has sinks; a plain tree writes nothing.
  if (auto* sinks = dynamic_cast<TJsonObjeList*>(const_cast<TJObjeList*>(root)))
    Writer(*sinks).Object(o);
}

TJsonObjeList::TJsonObjeList(std::string_view name) : TObjeListSO(name) {
  Fzpag = 0x10000;
  Fzbuf = 0xFFF8;
}

std::string TJsonObjeList::AsJSON() {
  FText.clear();
  // Cleared on each call, so that one failed text does not empty the next.
  FError = 0;
  AsJSONstream(*this);
  std::string out;
  out.swap(FText);
  if (FError != 0) out.clear();  // a text missing records must not pass for the whole
  return out;
}

std::string TJsonObjeList::DoJSONvalue(std::string_view, std::uint64_t ptr) {
  std::int32_t err = 0;
  std::string text =
      JsonRecords(reinterpret_cast<BDSK*>(static_cast<std::uintptr_t>(ptr)), FTablesFormat, FEncode, err);
  // Keeps the first failure: a later address parameter that reads well returns 0 and must not hide
  // it.
  if (FError == 0) FError = err;
  return text;
}

std::string TJsonObjeList::CodeJSON(std::string_view s) {
  switch (FEncode) {
    case jsoncoUNI: return JsonEscapeUnicode(s);
    case jsoncoANS: return JsonEscapeAnsi(s);
    case jsoncoUTF: {
      std::string out;
      AnsiToUtf8(JsonEscapeAnsi(s), out);
      return out;
    }
    default: return std::string(s);
  }
}

void TJsonObjeList::AsJSONout(std::string_view s) { FText += s; }

void TJsonObjeList::DoJSONvalueOut(std::string_view name, std::uint64_t ptr) {
  // A failed source adds empty text and the walk goes on; AsJSON discards the whole afterwards.
  AsJSONout(DoJSONvalue(name, ptr));
}
