// FisaText writer and reader.
#include "dbclient/wire/fisatext.h"

#include <charconv>
#include <utility>

#include "dbclient/wire/fidoma.h"
#include "dbclient/wire/protocol.h"
#include "foundation/cp1251.h"
#include "foundation/shortstr.h"

namespace {

bool NameOk(std::string_view s) { return s.find_first_of(",{}[]\"") == std::string_view::npos; }

void AddNum(std::string& out, std::int64_t v) {
  // 24 bytes hold the longest 64-bit number, 20 characters with its sign; to_chars writes no
  // terminating zero.
  char b[24];
  const auto r = std::to_chars(b, b + sizeof b, v);
  out.append(b, r.ptr);
}

bool StructureOk(const FISA& x, std::string_view name) {
  if (!NameOk(name) || !NameOk(x.tit)) return false;
  for (const FIPRA& f : x.paf) {
    if (!NameOk(f.tit)) return false;
    if (!f.doma) continue;
    if (!NameOk(f.doma->nam) || (f.doma->child && !NameOk(f.doma->child->nam))) return false;
    // Keys are written bare and must pass as names; texts travel in quotes, where the reader
    // ignores commas and braces, so just a quote is refused.
    for (int i = 0; i < f.doma->qel; ++i)
      if (!NameOk(f.doma->Key(i)) || f.doma->Text(i).find('"') != std::string_view::npos) return false;
  }
  return true;
}

}  // namespace

// The count is taken from x.qfl but the fields from x.paf, so the two must agree: the reader
// rejects a text whose fields do not match the count.
bool FisaToText(std::string& out, const FISA& x, std::string_view name, std::int32_t& err) {
  err = 0;
  if (!StructureOk(x, name)) {
    err = errRsvBadParameter;
    return false;
  }
  out += '{';
  out.append(name);
  out += ',';
  out += x.tit;
  for (const std::int64_t v : {std::int64_t{x.qfl}, std::int64_t{x.siz}, std::int64_t{x.iem}}) {
    out += ',';
    AddNum(out, v);
  }
  out += ",[";
  for (const FIPRA& f : x.paf) {
    out += '{';
    out += f.tit;
    // typ goes through unsigned char, since a negative char would be written with a minus sign and
    // fail the reader's 0 to 255 check.
    for (const std::int64_t v : {std::int64_t{static_cast<unsigned char>(f.typ)}, std::int64_t{f.ofset},
                                 std::int64_t{f.lenf}, std::int64_t{f.tfbs}, std::int64_t{f.logf},
                                 std::int64_t{f.ordn}}) {
      out += ',';
      AddNum(out, v);
    }
    if (const FIDOMA* d = f.doma) {
      out += ",{" + d->nam + ",";
      // The comma after the child's name is written even with no child, so the item count stays
      // the third item of the domain.
      if (d->child) out += d->child->nam;
      out += ',';
      AddNum(out, d->qel);
      out += ",[";
      for (int i = 0; i < d->qel; ++i) {
        out += '{';
        out.append(d->Key(i));
        out += ",\"";
        out.append(d->Text(i));
        out += "\"}";
      }
      out += "]}";
    }
    out += '}';
  }
  out += "]}";
  return true;
}

namespace {

// One pass over a FisaText. `state` counts the separators as the grammar
// walks: 5 name, 6 title, 7 count, 8 size, 9 key field, 12-18 a field's items,
// 20-22 its domain, 25-26 a domain item; "}" steps back to the next field (11)
// or item (24).
class FisaReader {
 public:
  FisaReader(FISA& x, std::string& message, std::vector<std::string>* notes)
      : x_(x), msg_(message), notes_(notes) {}
  bool Run(std::string_view text);

 private:
  bool Fail(std::string m) {
    msg_ = std::move(m);
    return false;
  }
  static std::string Br(std::string_view v) {
    std::string s(1, '[');
    s.append(v);
    s += ']';
    return s;
  }
  // A decimal number within [lo, hi].
  static bool Num(std::string_view v, std::int64_t lo, std::int64_t hi, std::int64_t& n) {
    // from_chars stops where the number ends, so r.ptr must reach the end of v: "4x" is refused. n
    // may already hold an out-of-range number when this returns false, so callers must not go on
    // with it.
    const auto r = std::from_chars(v.data(), v.data() + v.size(), n);
    return r.ec == std::errc() && r.ptr == v.data() + v.size() && !v.empty() && n >= lo && n <= hi;
  }
  static std::string Short(std::string_view v) { return std::string(v.substr(0, ShortStr::kMax)); }

  bool Comma(std::string_view v);
  bool CloseBrace(std::string_view v);
  bool Version(std::string_view v);
  bool FieldValue(std::string_view v);
  bool EndDomain();
  bool CloseField();

  FISA& x_;
  std::string& msg_;
  std::vector<std::string>* notes_;
  // The first "{" raises this to 5, the state of the name. The counter is not reset, so a reader
  // serves one text.
  int state_ = 4;
  bool version_ = false, made_ = false;
  std::int64_t count_ = 0, key_ = 0, closed_ = 0;
  // Cleared when a field opens; 63, all six low bits set, is what lets it close.
  unsigned read_ = 0;
  bool open_ = false;  // the current field is still being read  // bit k: the item of state 13 + k of the current field was read
  // Points into x_.paf, which may move as it grows, so it is taken anew after each added field.
  FIPRA* field_ = nullptr;
  bool inDomain_ = false;
  std::string domName_;
  std::int64_t domCount_ = 0;
  std::vector<std::pair<std::string, std::string>> items_;
};

bool FisaReader::Version(std::string_view v) {
  version_ = true;
  if (v.size() < 2 || v[0] != 'v') return Fail("не тот формат номера версии "_w + Br(v));
  std::int64_t n;
  if (!Num(v.substr(1), 0, INT32_MAX, n)) return Fail("не прочитать номер версии "_w + Br(v));
  if (n != 1) return Fail("номер версии "_w + std::string(v.substr(1)) + " не проддерживается"_w);
  return true;
}

bool FisaReader::FieldValue(std::string_view v) {
  std::int64_t n;
  // Valid for states 13 to 18 only: state 13 sets bit 0 and state 18 bit 5. The bit is set before
  // the value is checked, which does no harm, as a bad value ends the reading.
  read_ |= 1u << (state_ - 13);
  switch (state_) {
    case 13:
      if (!Num(v, 0, 255, n)) return Fail("не прочитать typ из "_w + Br(v));
      field_->typ = static_cast<char>(n);
      return true;
    case 14:
      if (!Num(v, 1, x_.siz, n)) return Fail("не прочитать смещение из "_w + Br(v));
      field_->ofset = static_cast<std::uint16_t>(n);
      return true;
    case 15:  // the field must end inside the record
      // For size 4 and offset 2 the longest field is 4 - 2 + 1 = 3 bytes, covering bytes 2 to 4.
      if (!Num(v, 1, x_.siz - field_->ofset + 1, n)) return Fail("не прочитать размер поля из "_w + Br(v));
      field_->lenf = static_cast<std::uint16_t>(n);
      return true;
    case 16:
      if (!Num(v, 0, kFinbatCount - 1, n)) return Fail("не прочитать FINBAT поля из "_w + Br(v));
      field_->tfbs = static_cast<FINBAT>(n);
      return true;
    case 17:
      if (!Num(v, 0, kLogbatCount - 1, n)) return Fail("не прочитать LOGBAT поля из "_w + Br(v));
      field_->logf = static_cast<LOGBAT>(n);
      return true;
    default:  // 18
      if (!Num(v, 0, UINT16_MAX, n)) return Fail("не прочитать номер поля из "_w + Br(v));
      field_->ordn = static_cast<std::uint16_t>(n);
      return true;
  }
}

bool FisaReader::Comma(std::string_view v) {
  if (!version_) return Version(v);
  std::int64_t n;
  // Braces can raise the state past a closed field; its items are not read twice.
  const bool inField = field_ != nullptr && open_;
  switch (state_) {
    case 5:
      // The state never falls back to 5, so this happens at most once per text. An extra opening
      // brace can skip it, which is why the later cases test made_.
      x_ = FISA{};
      made_ = true;
      x_.tdb = Short(v);
      return true;
    case 6:
      if (made_) x_.tit = Short(v);
      return made_ || Fail("не получена структура"_w);
    case 7:
      if (!made_) return Fail("не получена структура"_w);
      if (!Num(v, 0, UINT16_MAX, count_)) return Fail("не прочитать число полей из "_w + Br(v));
      x_.qfl = static_cast<std::uint16_t>(count_);
      return true;
    case 8:
      if (!made_) return Fail("не получена структура"_w);
      if (!Num(v, 0, UINT16_MAX, n)) return Fail("не прочитать размер из "_w + Br(v));
      x_.siz = static_cast<std::uint16_t>(n);
      return true;
    case 9:
      if (!made_) return Fail("не получена структура"_w);
      if (!Num(v, 0, count_, key_)) return Fail("не прочитать ключевое поле из "_w + Br(v));
      x_.iem = static_cast<std::uint16_t>(key_);
      return true;
    case 12:
      if (!made_) return Fail("не получена структура"_w);
      if (static_cast<std::int64_t>(x_.paf.size()) >= count_) return Fail("лишнее поле "_w + Br(v));
      x_.paf.emplace_back();
      field_ = &x_.paf.back();
      open_ = true;
      read_ = 0;
      field_->tit = Short(v);
      return true;
    case 13: case 14: case 15: case 16: case 17: case 18:
      return inField ? FieldValue(v) : Fail("не получена структура"_w);
    case 20:
      if (!inField) return Fail("не получена структура"_w);
      inDomain_ = true;
      domName_ = v;  // NewDomain keeps the short strings
      domCount_ = 0;
      items_.clear();
      return true;
    case 21:
      return true;  // the child domain's name is the server's business
    case 22:
      if (!inDomain_) return Fail("не получена структура"_w);
      if (!Num(v, 0, UINT16_MAX, domCount_)) return Fail("не прочитать число элементов домена из "_w + Br(v));
      return true;
    case 25:
      if (!inDomain_) return Fail("не получена структура"_w);
      if (static_cast<std::int64_t>(items_.size()) >= domCount_)
        return Fail("лишний элемент "_w + Br(v) + " домена "_w + domName_);
      items_.emplace_back(v, std::string());
      return true;
    default:
      // Run raises the state after this comma too, so a stray value shifts the meaning of what
      // follows it.
      if (notes_) notes_->push_back(".. ReceiveFisaM. " + Br(v) + " " + std::to_string(state_) + " ?");
      return true;
  }
}

// A field closes only with all its items read; a brace in the wrong place
// would otherwise skip one and leave it zero.
bool FisaReader::CloseField() {
  static constexpr std::string_view kWhat[] = {
      cp1251::kText<"не прочитать typ из []">,         cp1251::kText<"не прочитать смещение из []">,
      cp1251::kText<"не прочитать размер поля из []">, cp1251::kText<"не прочитать FINBAT поля из []">,
      cp1251::kText<"не прочитать LOGBAT поля из []">, cp1251::kText<"не прочитать номер поля из []">};
  // The lowest missing bit picks the message. With just the offset skipped, read_ is 61: bit 1 is
  // clear, and the second message is given.
  for (int k = 0; k < 6; ++k)
    if (!(read_ >> k & 1)) return Fail(std::string(kWhat[k]));
  ++closed_;
  open_ = false;
  return true;
}

bool FisaReader::EndDomain() {
  if (!inDomain_ || !field_) return true;
  if (static_cast<std::int64_t>(items_.size()) != domCount_) return Fail("не хватает элементов домена"_w);
  // The field owns the domain from here, and x_ keeps the only pointer to it. A field closes once,
  // so no earlier domain is overwritten.
  field_->doma = NewDomain(domName_, items_);
  inDomain_ = false;
  return true;
}

bool FisaReader::CloseBrace(std::string_view v) {
  switch (state_) {
    case 18:  // a field without a domain ends with its order number
      if (!field_ || !open_) return Fail("не получена структура"_w);
      // The order number ends with the brace, not a comma, so it is read here, before CloseField
      // looks for its bit.
      if (!FieldValue(v)) return false;
      state_ = 11;
      return CloseField();
    case 26:
      if (items_.empty()) return Fail("не получена структура"_w);
      // The quotes are still part of v and are stripped here; a text sent without them is taken as
      // it stands.
      if (v.size() >= 2 && v.front() == '"' && v.back() == '"') v = v.substr(1, v.size() - 2);
      items_.back().second = v;
      // Back to 24, from which "{" opens the next item and "]" ends the list.
      state_ = 24;
      return true;
    case 27:
      state_ = 28;
      return true;
    case 28:
      if (!field_ || !open_) return Fail("не получена структура"_w);
      state_ = 11;
      return CloseField() && EndDomain();
    default:
      return true;
  }
}

bool FisaReader::Run(std::string_view text) {
  bool quoted = false;
  std::size_t start = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    // A quote only flips the flag: separators inside quotes are passed over, and start stays put,
    // so the quotes remain in the value.
    if (c == '"') quoted = !quoted;
    if (quoted || c == '"') continue;
    const std::string_view v = text.substr(start, i - start);
    switch (c) {
      case '{':
      case '[':
        ++state_;
        start = i + 1;
        break;
      case ',': {
        // Noted before Comma sets version_: the comma of the version must not raise the state, or
        // "{" would lead to 6 and the name would be missed.
        const bool first = !version_;
        if (!Comma(v)) return false;
        if (!first) ++state_;
        start = i + 1;
        break;
      }
      case ']':
        // The "]" after the domain items turns 24 into 27; the one after the fields comes at state
        // 11 and is ignored.
        if (state_ == 24) state_ = 27;
        break;
      case '}':
        if (!CloseBrace(v)) return false;
        break;
      default:
        break;
    }
  }
  // An open quote swallows the rest of the text, so it is reported ahead of the shortages it
  // causes.
  if (quoted) return Fail("незакрытая строка"_w);
  if (!made_) return Fail("не получена структура"_w);
  if (inDomain_) return Fail("не хватает элементов домена"_w);
  // Every field must have been closed, so none is left half read.
  if (static_cast<std::int64_t>(x_.paf.size()) != count_ || closed_ != count_) return Fail("не хватает полей структуры "_w + x_.tit);
  // Set last, when paf grows no more and the address stays valid; key_ is at most count_, which is
  // now the size of paf.
  if (key_) x_.kem = &x_.paf[static_cast<std::size_t>(key_ - 1)];
  return true;
}

}  // namespace

bool FisaFromText(std::string_view text, FISA& x, std::string& message, std::vector<std::string>* notes) {
  message.clear();
  // Domains that x held before are not freed here; the caller frees them first.
  x = FISA{};
  FisaReader r(x, message, notes);
  if (r.Run(text)) return true;
  FreeFisaDomains(x);
  x = FISA{};
  return false;
}
