// FisaText: writer and reader agree on every field type and domain; each malformed form gives its error.
#include "dbclient/wire/fisatext.h"

#include <gtest/gtest.h>

#include <memory>

#include "dbclient/wire/fidoma.h"
#include "dbclient/wire/protocol.h"
#include "foundation/cp1251.h"
#include "foundation/shortstr.h"

namespace {

// A structure with one field of every base type, laid out one after another;
// the byte field carries a domain whose texts hold the grammar's separators.
FISA EveryType() {
  FISA x;
  x.tit = "ALLTYPES";
  std::uint16_t at = 1;
  for (int t = 0; t < kFinbatCount; ++t) {
    FIPRA f;
    f.tit = std::to_string(t);
    f.tit.insert(f.tit.begin(), 'F');
    f.typ = t == fbtDate ? 'D' : 'C';
    f.ofset = at;
    // Lengths run 1, 2, 3, 4, 5 and start again, so the offsets go 1, 2, 4, 7, 11, 16 with no
    // gaps.
    f.lenf = static_cast<std::uint16_t>(1 + t % 5);
    f.tfbs = static_cast<FINBAT>(t);
    f.logf = static_cast<LOGBAT>(t % kLogbatCount);
    f.ordn = static_cast<std::uint16_t>(t + 1);
    at = static_cast<std::uint16_t>(at + f.lenf);
    x.paf.push_back(std::move(f));
  }
  x.paf[fbtByte].logf = lbtCLASS;
  // The key "22" makes kw 3 and the 18 characters of the first text make tw 19; the second text is
  // empty to cover a slot of length 0. The caller frees this domain.
  x.paf[fbtByte].doma = NewDomain("KINDS", {{"1", "one, {two} [three]"}, {"22", ""}});
  x.qfl = static_cast<std::uint16_t>(x.paf.size());
  // at is one past the last field, so the record size is at - 1 and the last field ends exactly on
  // it, the tightest fit the reader accepts.
  x.siz = static_cast<std::uint16_t>(at - 1);
  x.iem = 2;
  return x;
}

TEST(FisaText, RoundTripOfEveryFieldType) {
  FISA x = EveryType();
  // On the stack, since FreeFisaDomains does not delete children.
  FIDOMA child;
  child.nam = "SUB";
  x.paf[fbtByte].doma->child = &child;
  // The writer appends only the structure part, so the version item the reader wants is put in
  // first.
  std::string text = "v1,";
  std::int32_t err = -1;
  ASSERT_TRUE(FisaToText(text, x, "BASE", err));
  EXPECT_EQ(err, 0);
  EXPECT_NE(text.find(",{KINDS,SUB,2,[{1,\"one, {two} [three]\"}{22,\"\"}]}}"), std::string::npos) << text;

  FISA r;
  std::string msg;
  std::vector<std::string> notes;
  ASSERT_TRUE(FisaFromText(text, r, msg, &notes)) << msg;
  EXPECT_TRUE(notes.empty());
  EXPECT_EQ(r.tdb, "BASE");
  EXPECT_EQ(r.tit, "ALLTYPES");
  EXPECT_EQ(r.qfl, x.qfl);
  EXPECT_EQ(r.siz, x.siz);
  EXPECT_EQ(r.iem, 2);
  // kem must point into r.paf itself: key 2 is the element at index 1.
  ASSERT_EQ(r.kem, &r.paf[1]);
  ASSERT_EQ(r.paf.size(), x.paf.size());
  for (std::size_t i = 0; i < x.paf.size(); ++i) {
    const FIPRA &a = x.paf[i], &b = r.paf[i];
    EXPECT_EQ(b.tit, a.tit);
    EXPECT_EQ(b.typ, a.typ);
    EXPECT_EQ(b.ofset, a.ofset);
    EXPECT_EQ(b.lenf, a.lenf);
    EXPECT_EQ(b.tfbs, a.tfbs);
    EXPECT_EQ(b.logf, a.logf);
    EXPECT_EQ(b.ordn, a.ordn);
    EXPECT_EQ(b.doma != nullptr, a.doma != nullptr) << i;
  }
  const FIDOMA* d = r.paf[fbtByte].doma;
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->nam, "KINDS");
  EXPECT_EQ(d->child, nullptr);  // the reader skips the child's name
  ASSERT_EQ(d->qel, 2);
  EXPECT_EQ(d->Key(0), "1");
  EXPECT_EQ(d->Text(0), "one, {two} [three]");
  EXPECT_EQ(d->Key(1), "22");
  EXPECT_EQ(d->Text(1), "");
  EXPECT_EQ(d->kw, 3);
  EXPECT_EQ(d->tw, 19);
  FreeFisaDomains(r);
  FreeFisaDomains(x);
}

TEST(FisaText, EmptyStructureAndNoKeyField) {
  FISA r;
  std::string msg;
  // A count of 0 lets the text end with no field closed, and key 0 leaves kem null.
  ASSERT_TRUE(FisaFromText("v1,{B,EMPTY,0,0,0,[]}", r, msg)) << msg;
  EXPECT_EQ(r.tit, "EMPTY");
  EXPECT_TRUE(r.paf.empty());
  EXPECT_EQ(r.kem, nullptr);
  // r held no domains, so it can be reused without freeing. 67 is the code of 'C', which the
  // reader turns back into typ.
  ASSERT_TRUE(FisaFromText("v1,{B,T,1,4,0,[{A,67,1,4,2,0,1}]}", r, msg)) << msg;
  EXPECT_EQ(r.kem, nullptr);
  EXPECT_EQ(r.paf[0].typ, 'C');
}

// Every name and domain text a peer sends is a short string: 255 characters
// are taken whole, a longer one is cut to them.
TEST(FisaText, NamesAndDomainTextsAreShortStrings) {
  // 255 characters must pass whole and 256 are cut to 255, so the two sizes sit on either side of
  // the limit.
  for (std::size_t n : {ShortStr::kMax, ShortStr::kMax + 1}) {
    SCOPED_TRACE(n);
    const std::string s(n, 'a'), kept(std::min(n, ShortStr::kMax), 'a');
    const std::string text = "v1,{" + s + "," + s + ",1,4,0,[{" + s + ",67,1,4,2,0,1,{" + s + "," + s + ",1,[{" + s +
                             ",\"" + s + "\"}]}}]}";
    FISA r;
    std::string msg;
    ASSERT_TRUE(FisaFromText(text, r, msg)) << msg;
    EXPECT_EQ(r.tdb, kept);
    EXPECT_EQ(r.tit, kept);
    ASSERT_EQ(r.paf.size(), 1u);
    EXPECT_EQ(r.paf[0].tit, kept);
    const FIDOMA* d = r.paf[0].doma;
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->nam, kept);
    ASSERT_EQ(d->qel, 1);
    EXPECT_EQ(d->Key(0), kept);
    EXPECT_EQ(d->Text(0), kept);
    EXPECT_EQ(d->kw, kept.size() + 1);
    FreeFisaDomains(r);
    // No FISA holds this domain, so the smart pointer frees it. It shows that NewDomain cuts by
    // itself, without the reader.
    const std::unique_ptr<FIDOMA> made(NewDomain(s, {{s, s}}));
    EXPECT_EQ(made->nam, kept);
    EXPECT_EQ(made->Key(0), kept);
    EXPECT_EQ(made->Text(0), kept);
    EXPECT_EQ(made->tw, kept.size() + 1);
  }
}

TEST(FisaText, WriterRefusesWhatCannotTravel) {
  FISA x = EveryType();
  std::string text;
  std::int32_t err = 0;
  x.paf[3].tit = "A,B";
  EXPECT_FALSE(FisaToText(text, x, "BASE", err));
  EXPECT_EQ(err, errRsvBadParameter);
  // The check runs before the first append, so not even the opening brace is left behind.
  EXPECT_TRUE(text.empty());
  x.paf[3].tit = "F3";
  EXPECT_FALSE(FisaToText(text, x, "BA{SE", err));
  // Kept, because replacing doma would lose the only pointer to the first domain; FreeFisaDomains
  // later frees just the new one.
  FIDOMA* old = x.paf[fbtByte].doma;
  x.paf[fbtByte].doma = NewDomain("KINDS", {{"1", "say \"hi\""}});
  EXPECT_FALSE(FisaToText(text, x, "BASE", err));
  delete old;
  FreeFisaDomains(x);
}

TEST(FisaText, EveryMalformedFormGivesItsMessage) {
  // The head takes the reader to state 7, so the cases built on it start with the field count. A
  // text may hold more than one fault; the message is that of the first one met.
  const std::string head = "v1,{B,T,";
  // In the case with offset 2 and length 4 the record has 4 bytes, so at most 3 are left from
  // there.
  struct Case {
    std::string text;
    std::string message;
  } cases[] = {
      {"", "не получена структура"_w},
      {"v,{B,T,0,0,0,[]}", "не тот формат номера версии [v]"_w},
      {"x1,{B,T,0,0,0,[]}", "не тот формат номера версии [x1]"_w},
      {"vx,{B,T,0,0,0,[]}", "не прочитать номер версии [vx]"_w},
      {"v2,{B,T,0,0,0,[]}", "номер версии 2 не проддерживается"_w},
      {head + "x,0,0,[]}", "не прочитать число полей из [x]"_w},
      {head + "0,-1,0,[]}", "не прочитать размер из [-1]"_w},
      {head + "0,0,z,[]}", "не прочитать ключевое поле из [z]"_w},
      {head + "1,4,2,[{A,67,1,4,2,0,1}]}", "не прочитать ключевое поле из [2]"_w},
      {head + "0,4,0,[{A,67,1,4,2,0,1}]}", "лишнее поле [A]"_w},
      {head + "1,4,0,[{A,C,1,4,2,0,1}]}", "не прочитать typ из [C]"_w},
      {head + "1,4,0,[{A,67,0,4,2,0,1}]}", "не прочитать смещение из [0]"_w},
      {head + "1,4,0,[{A,67,5,1,2,0,1}]}", "не прочитать смещение из [5]"_w},
      {head + "1,4,0,[{A,67,2,4,2,0,1}]}", "не прочитать размер поля из [4]"_w},
      {head + "1,4,0,[{A,67,1,0,2,0,1}]}", "не прочитать размер поля из [0]"_w},
      {head + "1,4,0,[{A,67,1,4,99,0,1}]}", "не прочитать FINBAT поля из [99]"_w},
      {head + "1,4,0,[{A,67,1,4,2,L,1}]}", "не прочитать LOGBAT поля из [L]"_w},
      {head + "1,4,0,[{A,67,1,4,2,0,n}]}", "не прочитать номер поля из [n]"_w},
      {head + "1,4,0,[{A,67,1,4,2,0,n,{D,,1,[]}}]}", "не прочитать номер поля из [n]"_w},
      {head + "1,4,0,[{A,67,1,4,2,0,1,{D,,x,[]}}]}", "не прочитать число элементов домена из [x]"_w},
      {head + "1,4,0,[{A,67,1,4,2,0,1,{D,,1,[{a,\"1\"}{b,\"2\"}]}}]}", "лишний элемент [b] домена D"_w},
      {head + "1,4,0,[{A,67,1,4,2,0,1,{D,,2,[{a,\"1\"}]}}]}", "не хватает элементов домена"_w},
      {head + "1,4,0,[{A,67,1,4,2,0,1,{D,,1,[{a,\"1}]}}]}", "незакрытая строка"_w},
      {head + "2,4,0,[{A,67,1,4,2,0,1}]}", "не хватает полей структуры T"_w},
      {head + "1,4,0,[{A,67,1,4", "не хватает полей структуры T"_w},
      {head + "1,4,0,[{A,67,{4,2,0,1}]}", "не прочитать смещение из []"_w},  // a brace skips the offset
      // Braces after a closed field cannot give it a second domain.
      {head + "1,4,0,[{A,67,1,4,2,0,1,{D,,0,[]}}{{{{{{{{,{E,,0,[]}}]}", "не получена структура"_w},
      {head + "1,4,0,[{A,67,1,4,2,0,1,{D,,1,[{a,\"1\"}", "не хватает элементов домена"_w},
  };
  for (const auto& c : cases) {
    FISA r;
    std::string msg;
    EXPECT_FALSE(FisaFromText(c.text, r, msg)) << c.text;
    EXPECT_EQ(msg, c.message) << c.text;
    // r must be empty even when the failure came after a field was added, as with an extra or an
    // unfinished one.
    EXPECT_TRUE(r.paf.empty());
  }
}

TEST(FisaText, StrayCommaIsNotedAndSkipped) {
  FISA r;
  std::string msg;
  std::vector<std::string> notes;
  // After the key the state is 10, which has no item, so "extra" is noted and passed over. It
  // still raises the state to 11; with no fields in the list, nothing is read at the shifted
  // states.
  ASSERT_TRUE(FisaFromText("v1,{B,T,0,0,0,extra,[]}", r, msg, &notes)) << msg;
  ASSERT_EQ(notes.size(), 1u);
  EXPECT_EQ(notes[0], ".. ReceiveFisaM. [extra] 10 ?");
}

}  // namespace
