// For the parser's tests: a module holding a text that has been scanned, so that
// a test can parse the nodes the scanner made.
//   ScannedModule mod("x := 1;");   // mod.m is the module, freed with mod
#pragma once

#include <gtest/gtest.h>

#include <string_view>

#include "script/core/module.h"
#include "script/core/scan.h"

struct ScannedModule {
  explicit ScannedModule(std::string_view text, std::string_view name = "MAIN") : m(NewQYFRE(name, "")) {
    int err;
    EXPECT_TRUE(SetTextFRE(m, text, err));
    EXPECT_TRUE(ScanWyx(m));
  }
  ~ScannedModule() { DoneQYFRE(m); }
  ScannedModule(const ScannedModule&) = delete;
  ScannedModule& operator=(const ScannedModule&) = delete;
  QYFRE* m;
};
