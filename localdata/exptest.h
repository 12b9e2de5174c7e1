// For tests of the export: a data handle over records held in the test, a
// scratch folder, and Python run on the exported files.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/dates.h"
#include "foundation/fisa.h"
#include "foundation/heaps.h"
#include "foundation/testdir.h"
#include "localdata/bdsk.h"
#include "localdata/expsource.h"

// Feeds the export from records kept in memory. SetUp installs a reader that copies record n out
// of recs_; a test declares columns with Field, adds records with Rec, fills the last one with the
// Put methods and passes Handle to a writer. Fields must come before records, because Rec sizes a
// record from fis_ as it stands.
class ExportTest : public ScratchTest {
 protected:
  void SetUp() override {
    ScratchTest::SetUp();
    InitHeapJes();
    current_ = this;
    ExportReaders r;
    // InpRec is a plain function pointer, so the lambda cannot capture and reaches the running
    // test through current_.
    r.InpRec = [](BDSK&, std::int32_t n, std::uint8_t* buf, std::int32_t& err) {
      // Records count from 1, so a failAt_ of 0 makes no valid read fail.
      if (n < 1 || n > static_cast<std::int32_t>(current_->recs_.size()) || n == current_->failAt_) {
        err = 200002;
        return false;
      }
      std::memcpy(buf, current_->recs_[n - 1].data(), current_->recs_[n - 1].size());
      return true;
    };
    SetExportReaders(r);
  }
  void TearDown() override {
    if (dat_.jes) FreeJesBDSK(dat_);
    DoneHeapJes();
    SetExportReaders({});
    ScratchTest::TearDown();
  }

  FIPRA& Field(const std::string& name, FINBAT t, int len = 0) {
    FIPRA f;
    f.tit = name;
    f.tfbs = t;
    f.lenf = static_cast<std::uint16_t>(len ? len : FbtSize(t));
    // Offsets count from 1: fields of 4 and 2 bytes get ofset 1 and 5 and leave siz at 6.
    f.ofset = static_cast<std::uint16_t>(fis_.siz + 1);
    f.ordn = static_cast<std::uint16_t>(fis_.qfl + 1);
    fis_.siz = static_cast<std::uint16_t>(fis_.siz + f.lenf);
    fis_.paf.push_back(f);
    fis_.qfl = static_cast<std::uint16_t>(fis_.paf.size());
    return fis_.paf.back();
  }
  // A new zeroed record; values are put by field number (from 0).
  void Rec() { recs_.emplace_back(fis_.siz, 0); }
  // Copies sizeof v bytes whatever lenf says, so v must have the field's exact width.
  template <class T> void Put(int field, T v) {
    std::memcpy(recs_.back().data() + fis_.paf[field].ofset - 1, &v, sizeof v);
  }
  // The length byte comes first, so the field needs s.size() + 1 bytes.
  void PutStrn(int field, const std::string& s) {
    std::uint8_t* p = recs_.back().data() + fis_.paf[field].ofset - 1;
    p[0] = static_cast<std::uint8_t>(s.size());
    std::memcpy(p + 1, s.data(), s.size());
  }
  void PutDate(int field, int y, int m, int d) {
    BZDATEL v;
    v.j = static_cast<std::uint16_t>(y), v.m = static_cast<std::uint8_t>(m), v.d = static_cast<std::uint8_t>(d);
    Put(field, v);
  }
  BDSK* Handle() {
    if (!dat_.jes) InitJesBDSK(dat_);
    dat_.jes->fids = &fis_;
    // The count is taken at the call, so call Handle after the last Rec.
    dat_.rq = static_cast<std::int32_t>(recs_.size());
    return &dat_;
  }

  FISA fis_;
  std::vector<std::vector<std::uint8_t>> recs_;
  std::int32_t failAt_ = 0;
  BDSK dat_;
  static inline ExportTest* current_ = nullptr;
};
