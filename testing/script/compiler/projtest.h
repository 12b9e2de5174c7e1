// For the compiler's project-mode tests: a program (the test-only program
// record) with a module Main, declarations counted as compiled, name entries,
// constants and texts parsed in place for a node; the script log is recorded.
//
//   class MyTest : public ProjTest {};
//   QYDEC* d = Decl(m_, nullptr, fbtLint);  Entry(m_, m_->nms, "N", PNMT_Var, d);
//   QYTYP* s = Type("S");
//   QYVEL* list = Parse("N+1", node);
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "foundation/fisa.h"
#include "foundation/strings.h"
#include "script/core/builders.h"
#include "script/core/testkit/diag.h"
#include "script/parser/calc.h"
#include "testing/script/parser/parsetest.h"

// The test rig of the project mode: a program with its system folder.
class ProjTest : public ::testing::Test {
 protected:
  void SetUp() override {
    p_ = NewProgram("P", {SystemFolder()}, 0);
    QYUSM* e;
    m_ = NewPrgQYFRE(p_, "Main", e);
    ctx_ = e;
  }
  void TearDown() override { DoneProgram(p_); }

  // A declaration of module m with its owner, base type and named type, taken
  // as compiled already.
  static QYDEC* Decl(QYFRE* m, QYOPR* owner, std::uint8_t fbt, QYNME* type = nullptr) {
    auto* d = As<QYDEC>(NewOPR(m, oprDEC));
    d->pam = m;
    d->own = owner;
    d->fbt = fbt;
    d->anm = type;
    d->abt = type ? static_cast<QYOPR*>(type->adx) : nullptr;
    Incl(d->ste, oprCMW);
    d->rys = true;
    return d;
  }
  static QYNME* Entry(QYFRE* m, TQYNam* table, const char* name, std::int32_t kind, void* node) {
    QYNME* e = table->RegNameA(BslStr(m, name));
    e->typ = kind;
    e->adx = node;
    return e;
  }
  // A type of Main taken as compiled and entered in Main's table: node when
  // given (a type node made elsewhere), else a new one at the end of Main.
  QYTYP* Type(const char* name, QYOPR* node = nullptr) {
    auto* t = As<QYTYP>(node ? node : AddOPR(m_, oprTYP, &m_->fir, false, &m_->lst));
    t->pam = m_;
    t->nam = BslStr(m_, name);
    t->nms = new TQYNam;
    Incl(t->ste, oprCMW);
    t->rys = true;
    Entry(m_, m_->nms, UpStr(name).c_str(), PNMT_Type, t);
    return t;
  }
  // A constant of Main whose initial value is one element of kind.
  void Const(const char* name, QYTYV kind, const char* value) {
    QYDEC* d = Decl(m_, nullptr, 0);
    d->vvc = NewVELNam(m_, PView(BsoStr(m_, value)));
    d->vvc->typ = kind;
    Entry(m_, m_->nms, name, PNMT_Const, d);
  }
  // Parses text for node; the text stays where the elements point.
  QYVEL* Parse(const std::string& text, QYOPR* node) {
    texts_.push_back(text);
    QYVEL* list = nullptr;
    EXPECT_TRUE(PCalcWyx(m_, ctx_, texts_.back().data(), node, list, -1, static_cast<std::int32_t>(text.size())))
        << text;
    return list;
  }
  // The log lines without their numbers.
  std::vector<std::string> Log() const {
    std::vector<std::string> out;
    for (const std::string& l : diag_.lines) out.push_back(l.size() > 10 ? l.substr(10) : l);
    return out;
  }

  TWyxDiag diag_;
  QYPRG* p_ = nullptr;
  QYFRE* m_ = nullptr;
  QYUSM* ctx_ = nullptr;
  std::deque<std::string> texts_;
};
