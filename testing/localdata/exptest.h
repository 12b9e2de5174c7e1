// For tests of the export: a data handle over records held in the test, a
// scratch folder, Python run on the exported files, and the refusals every
// exporter shares.
#pragma once

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "foundation/dates.h"
#include "foundation/files.h"
#include "foundation/fisa.h"
#include "foundation/heaps.h"
#include "foundation/replacefile.h"
#include "testing/foundation/savetrial.h"
#include "testing/foundation/testdir.h"
#include "localdata/bdsk.h"
#include "localdata/expsource.h"

// The test rig of exports: a scratch folder and a source table.
class ExportTest : public ScratchTest {
 protected:
  void SetUp() override {
    ScratchTest::SetUp();
    InitHeapJes();
    current_ = this;
    ExportReaders r;
    r.InpRec = [](BDSK&, std::int32_t n, std::uint8_t* buf, std::int32_t& err) {
      if (n < 1 || n > static_cast<std::int32_t>(current_->recs_.size()) || n == current_->failAt_) {
        err = 200002;
        return false;
      }
      std::memcpy(buf, current_->recs_[n - 1].data(), current_->recs_[n - 1].size());
      return true;
    };
    // The stored texts (memos) by record key; a key without one cannot be read.
    r.ReadKyString = [](BDSK&, std::int64_t key, const FIPRA&, std::string& text, std::int32_t&) {
      const auto it = current_->memos_.find(key);
      if (it == current_->memos_.end()) return false;
      text = it->second;
      return true;
    };
    // The true number of records, whatever the handle keeps in rq.
    r.Count = [](BDSK&) { return static_cast<std::int32_t>(current_->recs_.size()); };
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
    f.ofset = static_cast<std::uint16_t>(fis_.siz + 1);
    f.ordn = static_cast<std::uint16_t>(fis_.qfl + 1);
    fis_.siz = static_cast<std::uint16_t>(fis_.siz + f.lenf);
    fis_.paf.push_back(f);
    fis_.qfl = static_cast<std::uint16_t>(fis_.paf.size());
    return fis_.paf.back();
  }
  // A new zeroed record; values are put by field number (from 0).
  void Rec() { recs_.emplace_back(fis_.siz, 0); }
  template <class T> void Put(int field, T v) {
    std::memcpy(recs_.back().data() + fis_.paf[field].ofset - 1, &v, sizeof v);
  }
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
    dat_.rq = keptCount_ >= 0 ? keptCount_ : static_cast<std::int32_t>(recs_.size());
    return &dat_;
  }

  // The refusals every exporter shares, through exportTo(path) (the error code)
  // into files ending in ext. 255 byte fields go; a 256th is refused with
  // tooMany and leaves no file.
  template <class ExportTo>
  void ExpectFieldLimit(ExportTo exportTo, const std::string& ext, std::int32_t tooMany) {
    for (int i = 0; i < 255; ++i) Field("F" + std::to_string(i), fbtByte);
    Rec();
    EXPECT_EQ(exportTo(P("ok" + ext)), 0);
    Field("F255", fbtByte);
    EXPECT_EQ(exportTo(P("many" + ext)), tooMany);
    EXPECT_FALSE(FileExist(P("many" + ext)));
  }
  // Into a missing folder: 3; into a read-only one: 5 (not checked as root, who
  // may write there) and nothing made there. No temporary file is left behind.
  template <class ExportTo>
  void ExpectUnwritableRefused(ExportTo exportTo, const std::string& ext) {
    EXPECT_EQ(exportTo(P("missing/x" + ext)), 3);
    std::filesystem::create_directory(P("ro"));
    chmod(P("ro").c_str(), 0500);
    if (geteuid() != 0) {
      EXPECT_EQ(exportTo(P("ro/x" + ext)), 5);
    }
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_ / "ro"), {}), 0);
    for (const auto& e : std::filesystem::directory_iterator(dir_))
      EXPECT_EQ(e.path().string().find(".tmp"), std::string::npos) << e.path();
  }

  // An export over a file behind a symbolic link, closed to others: the file
  // the link leads to is replaced, the link stays, and the new file is never
  // open to others (savetrial.h).
  template <class ExportTo>
  void ExpectSavedThroughLink(ExportTo exportTo, const std::string& ext) {
    const std::string dest = P("linked" + ext);
    Spit(dest, "the user's old export");
    TrySaveThroughLink(dest, [&] { return exportTo(dest) == 0; });
  }

  // A FIFO at the export's name, or behind the user's own link there, is no
  // file to replace: the export is refused with kErrNotAFile, the FIFO and
  // the link stay, and no file is left (a FIFO became a regular file holding
  // the export before, and the export answered success).
  template <class ExportTo>
  void ExpectOnlyAFileReplaced(ExportTo exportTo, const std::string& ext) {
    const std::string fifo = P("pipe" + ext), link = P("link" + ext);
    ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
    std::filesystem::create_symlink(fifo, link);
    const std::set<std::string> before = savetrial::Names(dir_);
    for (const std::string& dest : {fifo, link}) {
      SCOPED_TRACE(dest);
      EXPECT_EQ(exportTo(dest), static_cast<std::int32_t>(kErrNotAFile));
      struct stat st {};
      ASSERT_EQ(lstat(fifo.c_str(), &st), 0);
      EXPECT_TRUE(S_ISFIFO(st.st_mode));
      EXPECT_EQ(savetrial::Names(dir_), before);
    }
  }

  FISA fis_;  // the source's structure
  std::vector<std::vector<std::uint8_t>> recs_;  // the source's records
  std::map<std::int64_t, std::string> memos_;     // stored texts by record key (fis_.kem)
  std::int32_t failAt_ = 0;  // the record whose read fails; 0 for none
  std::int32_t keptCount_ = -1;  // what the handle keeps in rq (a cursor without a counter: 1); -1 the true count
  BDSK dat_;  // the source handle
  static inline ExportTest* current_ = nullptr;
};
