// The text form of object trees: the writer, the file save and the loaders.
//
// An object X is written as its parameter lines "X.line", the opener "X.{",
// the texts of its children and the closer "}", lines joined by CR LF, with no
// line end after the final "}". Bytes go out as stored; nothing is escaped:
// values hold no line breaks (the setters take them out), and a tree whose
// names hold one is not saved.

#include <cstdio>
#include <vector>

#include "foundation/files.h"
#include "foundation/replacefile.h"
#include "foundation/otree.h"
#include "foundation/patterns.h"
#include "foundation/strings.h"

namespace {
constexpr std::uint32_t kLineNotWritten = 400019;  // "Не удалось записать строку файла"

bool Whole(std::string_view piece) {
  return piece.find('\r') == std::string_view::npos && piece.find('\n') == std::string_view::npos;
}
}  // namespace

// Without recursion: each open object keeps its place in its children on the
// stack of the walk.
bool TObjeList::OutTo(std::string& out) {
  bool whole = true;
  std::vector<TObjeList*> open;
  const auto enter = [&](TObjeList* o) {
    o->LoadBul();
    whole = Whole(o->FName) && whole;
    for (void* b = o->Fpars.First(); b; b = o->Fpars.Next()) {
      const std::string& line = **static_cast<std::string**>(b);
      whole = Whole(line) && whole;
      out.append(o->FName).append(".").append(line).append("\r\n");
    }
    out.append(o->FName).append(".{\r\n");
    open.push_back(o);
    return Child(o->First());
  };
  for (TObjeList* next = enter(this); !open.empty();) {
    if (next) {
      next = enter(next);
      continue;
    }
    open.pop_back();
    out.append("}");
    if (!open.empty()) {
      out.append("\r\n");
      next = Child(open.back()->Next());
    }
  }
  return whole;
}

std::string TObjeList::OutS() {
  Guard g(*this);
  std::string out;
  OutTo(out);
  return out;
}

// Settings and installation files hold login, server and computer names: a new
// one is the user's alone, and a replaced one keeps the mode it had.
bool TObjeList::SaveToFile(const std::string& path) {
  std::uint32_t ignored = 0;
  return SaveToFile(path, ignored);
}

bool TObjeList::SaveToFile(const std::string& path, std::uint32_t& err, FileStamp* seen) {
  Guard g(*this);
  std::string text;
  // A line break inside a line would write lines no one set.
  if (!OutTo(text)) return err = kLineNotWritten, false;
  // What the next start could not read is not written.
  if (static_cast<std::int64_t>(text.size()) > kTreeTextMax) return err = kTreeTextTooBig, false;
  return ReplaceFileText(path, text, err, NewFile::kOwnerOnly, seen);
}

bool TObjeList::LoadFromFile(const std::string& path) {
  std::uint32_t ignored = 0;
  return LoadFromFile(path, ignored);
}

bool TObjeList::LoadFromFile(const std::string& path, std::uint32_t& readErr, FileStamp* seen) {
  Guard g(*this);
  readErr = 0;
  if (!FileExist(path)) return false;
  std::string text;
  FileStamp stamp;
  const bool read = FReadFile(path, text, kTreeTextMax, readErr, &stamp);
  if (seen) *seen = stamp;
  if (!read && stamp.size > kTreeTextMax) readErr = kTreeTextTooBig;
  if (!read) return false;
  if (text.starts_with("\xEF\xBB\xBF")) return readErr = kTreeTextUtf8, false;
  if (text.empty()) return false;  // read, and nothing in it
  const bool ok = LoadFromX(text.data(), text.size());
  if (!ok) readErr = kTreeTextNotWhole;  // what follows the damage was never read
  return ok;
}

bool TObjeList::LoadFromX(const char* buf, std::size_t n) {
  Guard g(*this);
  Clear();
  TObjeList* cur = this;
  TObjeList* last = nullptr;  // the child the previous parameter line went to
  bool firstOpener = true, rootParams = true, result = true;
  std::vector<TObjeList*> stack;
  std::string line;

  auto handle = [&]() {
    if (!cur) return;
    PBL top;
    if (!SplitTop(line, '.', top)) {
      if (line == "}") {
        last = nullptr;
        if (stack.empty()) {
          cur = nullptr;
          result = false;
        } else {
          cur = stack.back();
          stack.pop_back();
        }
      }
      return;
    }
    const std::string& prefix = top.v[0].s;
    const std::string& rest = top.v[1].s;
    if (rest == "{") {
      if (stack.size() >= static_cast<std::size_t>(kTreeDepthBudget)) {
        cur = nullptr;
        result = false;
        return;
      }
      rootParams = false;
      stack.push_back(cur);
      if (firstOpener) {
        firstOpener = false;
        SetName(prefix);
      } else {
        cur = cur->GetObjek(prefix);
      }
      last = nullptr;
      return;
    }
    TObjeList* target = this;
    if (!rootParams) {
      const std::string up = UpStr(prefix);
      if (!last || last->Name() != up) last = cur->AddObj(up);
      target = last;
    }
    PBL eq;
    if (!SplitTop(rest, '=', eq)) return;
    PBL colon;
    const bool tagged = SplitTop(eq.v[0].s, ':', colon);
    const std::string& name = tagged ? colon.v[0].s : eq.v[0].s;
    const std::string tag = tagged ? colon.v[1].s : std::string();
    const std::string& value = eq.v[1].s;
    TOparList& p = target->Params();
    std::int64_t i;
    std::uint64_t a;
    double d;
    BZDATIM um;
    if (tag == "NN" || tag == "I8") {
      p.SetValueT(name, tag, value);
    } else if (tag == "A") {
      if (ParAddr(value, a)) p.SetValueA(name, a);
    } else if (tag == "RD") {
      if (ParReal(value, d)) p.SetValueRD(name, d);
    } else if (tag == "n") {
      if (value.empty()) p.SetValuen(name, 0);
      else if (ParInt64(value, i)) p.SetValuen(name, static_cast<std::uint8_t>(i));
    } else if (tag == "UM") {
      if (ParMoment(value, um)) p.SetValueUM(name, um);
    } else if (tag == "L") {
      const std::string up = UpStr(value);
      if (up == "TRUE" || up == "FALSE" || up.empty()) p.SetValueL(name, up == "TRUE");
    } else {
      p.SetValue(name, value);
    }
  };

  // A line ends at CR LF, CR or LF; the last one at the end of the text.
  for (std::size_t k = 0;;) {
    std::size_t e = k;
    while (e < n && buf[e] != '\r' && buf[e] != '\n') ++e;
    line.assign(buf + k, e - k);
    handle();
    if (e == n) break;
    k = e + (buf[e] == '\r' && e + 1 < n && buf[e + 1] == '\n' ? 2 : 1);
  }
  return result;
}
