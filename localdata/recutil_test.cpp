// The structure registry, bits, words, the named sections and the orderly stops.
#include "localdata/recutil.h"

#include <gtest/gtest.h>

#include <thread>

#include "foundation/codepages.h"
#include "foundation/cp1251.h"
#include "foundation/kobjects.h"
#include "foundation/msgbox.h"
#include "testing/localdata/testenv.h"

namespace {

// Two local ints serve as descriptors, since the test compares only the address kept in PFISA. The
// count of 1 shows that the second call found the first child and set its values again instead of
// adding a second one under the same name.
TEST(Structures, SecondRegistrationSetsTheSameChildAgain) {
  int a = 0, b = 0;
  RegisterStructure(&a, "TFonb", "fonb", "Unit.fonb", "Фонды"_w);
  RegisterStructure(&b, "TFonb", "fonb2", "SYS", "Фонды банка"_w);
  TObjeList* reg = Structures();
  ASSERT_NE(reg, nullptr);
  EXPECT_EQ(reg->Name(), "STRUCTURES");
  int found = 0;
  for (TObjeList* o = reg->FirstObjek(); o; o = reg->NextObjek()) found += o->Name() == "TFONB";
  EXPECT_EQ(found, 1);
  TObjeList* o = reg->GetObjek("TFONB");
  EXPECT_EQ(o->GetValue("unit"), "fonb2");
  EXPECT_EQ(o->GetValue("cluster"), "SYS");
  EXPECT_EQ(o->GetValueA("PFISA"), reinterpret_cast<std::uintptr_t>(&b));
  // The caption is kept in code page 866: "Фонды банка" byte for byte.
  EXPECT_EQ(o->GetValue("caption"), "\x94\xAE\xAD\xA4\xEB \xA1\xA0\xAD\xAA\xA0");
}

TEST(Structures, TheConnectionParametersAreRegisteredWithoutADescriptor) {
  RegisterDacnn();
  TObjeList* o = Structures()->GetObjek("DACNN");
  EXPECT_EQ(o->GetValue("unit"), "DADME");
  EXPECT_EQ(o->GetValue("cluster"), "Unit.DADME");
  EXPECT_EQ(o->GetValue("caption"), WinToDosStr("Параметры соединения с БД"_w));
  EXPECT_EQ(o->GetValueA("PFISA"), 0u);
}

// 127 has bits 1 to 7 set, so bit 8 reads false. Setting bit 8 gives 128, setting bit 3 adds 4 to
// make 132, and clearing bit 8 leaves 4: the other bits stay as they were.
TEST(Bits, NumberedFromOne) {
  EXPECT_TRUE(GetBitN(1, 1));
  EXPECT_FALSE(GetBitN(8, 127));
  std::uint8_t b = 0;
  SetBitN(8, b, true);
  EXPECT_EQ(b, 128);
  SetBitN(3, b, true);
  SetBitN(8, b, false);
  EXPECT_EQ(b, 4);
}

// Blanks at the front become zeros without changing the length ("  42" to "0042"), and a trim
// keeps the blank between words. The Cyrillic pair goes to code page 866 and back to show that the
// two conversions undo each other.
TEST(TextRoutines, WordsTrimsAndZeros) {
  ShortStr s("   ");
  EXPECT_FALSE(FirstWordK(s));
  EXPECT_EQ(s.view(), "   ");
  s = " ab cd";
  EXPECT_TRUE(FirstWordK(s));
  EXPECT_EQ(s.view(), "ab");
  s = "  42";
  LeadZeroK(s);
  EXPECT_EQ(s.view(), "0042");
  s = "  a b  ";
  TrimK(s);
  EXPECT_EQ(s.view(), "a b");
  std::string t = "Ёж"_w;
  WinToDosK(t);
  EXPECT_EQ(t, "\xF0\xA6");
  DosToWinK(t);
  EXPECT_EQ(t, std::string("Ёж"_w));
}

TEST(NamedSections, ReEntrantAndSharedByName) {
  THECSE& a = NamedCS("ThesTestOne");
  EXPECT_EQ(&a, &NamedCS("ThesTestOne"));
  EnterCS(a);
  EnterCS(NamedCS("ThesTestOne"));  // the same thread enters again
  bool other = true;
  // The attempt needs a thread of its own, because the owning thread would simply enter once more.
  // The join comes before the check, so the result is written by the time it is read.
  std::thread([&] { other = NamedCS("ThesTestOne").Secta.try_lock(); }).join();
  EXPECT_FALSE(other);
  // One leave for each of the two enters, both before the section is freed; the reference must not
  // be used after that.
  LeaveCS(a);
  LeaveCS(a);
  FreeNamedCS("ThesTestOne");
  EXPECT_FALSE(NamedCSExists("ThesTestOne"));
}

class KlibSems : public RecordLayerTest {};

TEST_F(KlibSems, MadeAndReleased) {
  InitKlibSems();
  EXPECT_TRUE(NamedCSExists("ThesAddErrData"));
  EXPECT_TRUE(NamedCSExists("CreNWyKeysSTRUKS"));
  ASSERT_NE(SgnStopUsersProc(), 0u);
  EXPECT_FALSE(WaitEvtT(SgnStopUsersProc(), 0));  // initially clear
  SetEvt(SgnStopUsersProc());
  EXPECT_TRUE(WaitEvtT(SgnStopUsersProc(), 0));
  EXPECT_FALSE(WaitEvtT(SgnStopUsersProc(), 0));  // auto-reset
  DoneKlibSems();
  EXPECT_FALSE(NamedCSExists("ThesAddErrData"));
  EXPECT_FALSE(NamedCSExists("CreNWyKeysSTRUKS"));
  EXPECT_EQ(SgnStopUsersProc(), 0u);
}

// The clock adds up the wait asked for. The test keeps its own shared pointer, so the sum can
// still be read after the layer has let go of the clock.
TEST(Clock, SleepGoesThroughTheRetryClock) {
  auto clock = std::make_shared<CountingClock>();
  SetRetryClock(clock);
  SleepK(250);
  SetRetryClock(nullptr);
  EXPECT_EQ(clock->slept, 250);
}

TEST(WindowSide, SeamsReachTheToolkit) {
  // Static, because a seam is a plain function pointer: the lambda may capture nothing, yet it can
  // reach a static. The handler adds its two arguments, so 1026 + 5 = 1031 proves that both
  // arrived.
  static std::uint32_t posted = 0;
  PostMainForm(1026, 5);  // no main form: nothing
  SetRecUtilSeams({[](std::uint32_t m, std::int32_t w) { posted = m + static_cast<std::uint32_t>(w); }, nullptr});
  PostMainForm(1026, 5);
  SetRecUtilSeams({});
  EXPECT_EQ(posted, 1031u);
  EXPECT_TRUE(AddConnCluster(1, "x"));
}

using OrderlyStopDeathTest = ::testing::Test;

// Each stop runs in a child process, so the test itself goes on. 20053 leaves the status 85 and
// 20059 leaves 91.
TEST(OrderlyStopDeathTest, ExitCodes) {
  // The system's exit status keeps only the low byte; the full code is on stderr.
  for (int code : {kExit20053, kExit20054, kExit20055, kExit20056, kExitNoMemory})
    EXPECT_EXIT(ExitK(code), ::testing::ExitedWithCode(code & 0xFF), "exit code " + std::to_string(code)) << code;
  EXPECT_EXIT(HaltK(), ::testing::ExitedWithCode(kExitHalt & 0xFF), "exit code 20058");
}

// Writes each box to stderr, so that a dying child shows what it showed.
struct StderrBoxes : MesBoxProvider {
  int Show(std::uint32_t, const std::string& text, const std::string& caption, std::uint32_t style) override {
    std::fprintf(stderr, "box %s [%s] style %u\n", caption.c_str(), text.c_str(), style);
    return IDOK;
  }
};

// The provider is set inside the statement, so only the child process has it. The pattern wants
// the box before the exit line, which fixes the order of the two.
TEST(OrderlyStopDeathTest, StopShowsTheErrorBoxFirst) {
  EXPECT_EXIT(
      {
        SetMesBoxProvider(std::make_shared<StderrBoxes>());
        StopK("out of blocks", "InitJesBDSK", kExitNoMemory);
      },
      ::testing::ExitedWithCode(kExitNoMemory & 0xFF), "box InitJesBDSK \\[out of blocks\\] style 16\n.*exit code 20059");
}

}  // namespace
