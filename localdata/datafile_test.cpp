// The export front over both kinds of file: whatever file step fails, the old
// file stays or the complete new one is in place, and the front says which.
#include "localdata/datafile.h"

#include <filesystem>
#include <limits>
#include <set>

#include "foundation/cp1251.h"
#include "testing/foundation/faultsweep.h"
#include "testing/localdata/exptest.h"

namespace {

class FrontExport : public ExportTest {
 protected:
  // What a reader sees in an exported file: the bytes of a dBASE file, the
  // cells of a workbook (whose bytes carry the moment it was written).
  std::string Seen(const std::string& path) {
    if (!path.ends_with(".xlsx")) return Slurp(path);
    return Py("import sys, openpyxl\n"
              "for r in openpyxl.load_workbook(sys.argv[1]).active.iter_rows(values_only=True): print(r)",
              path);
  }
  std::set<std::string> Files() const {
    std::set<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir_))
      if (e.is_regular_file()) names.insert(e.path().filename());
    return names;
  }
};

TEST_F(FrontExport, AFailureAtAnyFileStepKeepsTheOldFile) {
  Field("ID", fbtLint);
  Field("NAME", fbtStrn, 11);
  for (std::int32_t i = 1; i <= 3; ++i) Rec(), Put<std::int32_t>(0, i), PutStrn(1, "N" + std::to_string(i));
  for (const std::string ext : {".dbf", ".xlsx"}) {
    SCOPED_TRACE(ext);
    const std::string dest = P("out" + ext), fresh = P("fresh" + ext);
    TDATAFILE clean(mopNone, "");
    ASSERT_TRUE(clean.ExportToFile(Handle(), &fis_, fresh, true));
    const auto hits = SweepFileFaults(
        [&] {
          Spit(dest, "old");
          TDATAFILE f(mopNone, "");
          const bool ok = f.ExportToFile(Handle(), &fis_, dest, true);
          EXPECT_EQ(ok, f.Error() == 0);
          return ok;
        },
        [&](const FileFaultHit* hit, bool ok) {
          EXPECT_EQ(ok, hit == nullptr);
          if (!ok) { EXPECT_EQ(Slurp(dest), "old"); }
          EXPECT_EQ(Files(), (std::set<std::string>{"fresh" + ext, "out" + ext})) << "no temporary file is left";
        });
    EXPECT_EQ(Seen(dest), Seen(fresh)) << "the run without a fault";
    EXPECT_TRUE(FaultKinds(hits).contains(FileOp::Rename));
    EXPECT_TRUE(FaultKinds(hits).contains(FileOp::Flush)) << "the new file is on the disk before its rename";
    FDelete(dest);
    FDelete(fresh);
  }
}

// An infinity or a NaN stops the export through the front, whichever file it
// makes, with the writer's detail; the old file stays.
TEST_F(FrontExport, AValueNoFileTakesStopsTheExportWithItsDetail) {
  Field("ID", fbtLint);
  Field("X", fbtDoub);
  Rec(), Put<std::int32_t>(0, 1), Put<double>(1, std::numeric_limits<double>::quiet_NaN());
  for (const std::string ext : {".dbf", ".xlsx"}) {
    SCOPED_TRACE(ext);
    Spit(P("out" + ext), "old");
    TDATAFILE f(mopNone, "");
    EXPECT_FALSE(f.ExportToFile(Handle(), &fis_, P("out" + ext), true));
    EXPECT_EQ(f.Error(), 400215);
    EXPECT_EQ(f.ErrorDetail(), cp1251::Utf8To1251("поле X, запись 1, значение [Nan]"));
    EXPECT_EQ(Slurp(P("out" + ext)), "old");
  }
}

}  // namespace
