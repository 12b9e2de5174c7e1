// Structure registration from a structure function.
#include "launcher/strufisa.h"

#include <gtest/gtest.h>

#include "foundation/cp1251.h"
#include "foundation/msgbox.h"

namespace {

int g_variant = 0;
int g_released = 0;

BZUNISTR Field(std::uint16_t ofset, std::uint16_t len, FINBAT t, char typ) {
  BZUNISTR d;
  d.usta.ofset = ofset;
  d.usta.len = len;
  d.usta.tfbs = t;
  d.usta.typ = typ;
  return d;
}

// Two fields and a descriptor of length 0 (not a field); variant 1 moves the
// second field.
void Orders(int mode, BZSTRUPAR& par, std::vector<BZUNISTR>& fields) {
  if (mode == 0) {
    ++g_released;
    fields.clear();
    return;
  }
  par.zStruct = 12;
  par.nStruct = "orders";
  fields = {Field(1, 4, fbtLint, 'L'), Field(0, 0, fbtNone, 0),
            Field(g_variant ? 6 : 5, 8, fbtDoub, 'F')};
}

TEST(CheckStruFISA, RegistersThenChecksAgainstTheRegisteredFields) {
  auto boxes = std::make_shared<RecordingBoxes>();
  SetMesBoxProvider(boxes);
  TFisaList list;
  g_variant = g_released = 0;
  FISA* x = CheckStruFISA(list, Orders);
  ASSERT_NE(x, nullptr);
  EXPECT_EQ(x->qfl, 2);
  EXPECT_EQ(x->siz, 12);
  EXPECT_EQ(x->paf[1].ofset, 5);
  EXPECT_EQ(x->paf[1].tfbs, fbtDoub);
  EXPECT_EQ(CheckStruFISA(list, Orders), x);
  EXPECT_EQ(x->use, 2);
  EXPECT_TRUE(boxes->Boxes().empty());

  g_variant = 1;
  EXPECT_EQ(CheckStruFISA(list, Orders), nullptr);
  EXPECT_EQ(x->use, 2);  // the failed check took no use
  ASSERT_EQ(boxes->Boxes().size(), 1u);
  EXPECT_EQ(boxes->Boxes()[0].caption, "StruFISA");
  EXPECT_EQ(boxes->Boxes()[0].text.rfind(std::string("Поля не совпадают для структуры "_w) + x->tit + "          \r\n", 0), 0u);
  EXPECT_EQ(g_released, 3);  // the function's release mode ran every time
  SetMesBoxProvider(nullptr);
}

}  // namespace
