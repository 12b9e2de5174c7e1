// For the tests of the bound controls: an enumeration of n values with the
// captions "v0", "v1", ..., a window with a grid "GRID1" whose column "KIND"
// lies at offset 3 of its records, and the check of a class's property table
// and registration against the table it must have.
#pragma once

#include <gtest/gtest.h>

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/fisa.h"
#include "testing/toolkit/data/edtest.h"
#include "toolkit/data/wgrid.h"

namespace boundtest {

// An enumeration of n values "v0" .. for a test.
class Enum {
 public:
  explicit Enum(int n) {
    for (int i = 0; i < n; ++i) texts_.push_back("v" + std::to_string(i));
    for (const std::string& t : texts_) views_.emplace_back(t);
    e_.sgn = nullptr;
    e_.qel = n;
    e_.ena = views_.data();
    e_.eca = views_.data();
  }
  const HENUM* operator&() const { return &e_; }

 private:
  std::vector<std::string> texts_;
  std::vector<std::string_view> views_;
  HENUM e_{};
};

// One row a class's table must have, in order.
struct Want {
  int num;
  const char* name;
  int code;
  bool saved;
};

template <class T>
void CheckTable(std::span<const TPropDesc<T>> table, std::span<const Want> want, void (*reg)(QYFRE*, bool),
                const char* scriptClass) {
  ASSERT_EQ(table.size(), want.size());
  for (std::size_t i = 0; i < table.size(); ++i) {
    EXPECT_EQ(table[i].num, want[i].num) << want[i].name;
    EXPECT_EQ(table[i].name, want[i].name);
    EXPECT_EQ(table[i].code, want[i].code) << want[i].name;
    EXPECT_EQ(table[i].saved, want[i].saved) << want[i].name;
  }
  edtest::Values v;
  reg(v.Module(), false);
  EXPECT_EQ(FindRtv(v.Module(), scriptClass), nullptr);
  reg(v.Module(), true);
  reg(v.Module(), true);  // once
  std::vector<int> nums;
  for (QYCLP* p = FindRtv(v.Module(), scriptClass)->dsc->fir; p; p = p->nxt) nums.push_back(p->nup);
  ASSERT_EQ(nums.size(), want.size());
  for (std::size_t i = 0; i < nums.size(); ++i) EXPECT_EQ(nums[i], want[i].num);
  EXPECT_NE(FindRtv(v.Module(), "TWFONT"), nullptr);
  EXPECT_NE(FindRtv(v.Module(), "TWLABEL"), nullptr);
}

// A window with the grid GRID1; its column KIND is a one-byte field at
// offset 3 (1-based 4) with the enumeration e, or without one.
class GridWindowTest : public edtest::WindowTest {
 protected:
  void SetUp() override {
    edtest::WindowTest::SetUp();
    grid_ = TWGrid::CreateX("GRID1", form_, form_, "", "");
    kind_.tit = "KIND";
    kind_.ofset = 4;
    kind_.lenf = 1;
    kind_.tfbs = fbtByte;
    col_ = grid_->AddColumn();
    col_->SetName("KIND");
  }
  // Binds the column to its field, with the enumeration when one is given.
  void BindColumn(const HENUM* e) {
    if (e) col_->SetHndEnum(e);
    col_->SetField(&kind_);
  }

  TWGrid* grid_ = nullptr;
  TColumn* col_ = nullptr;
  FIPRA kind_;
};

}  // namespace boundtest
