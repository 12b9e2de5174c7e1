// For tests of the writes a window makes around its boxes: a box provider that
// answers as scripted and, while each box is up, tries what another supplier's
// client would do, to take the server's write lock at once and give it back.
// An open transaction of the window holds that lock, so a box shown inside one
// notes false. The probe speaks to the data file through SQLite itself.
//
//   auto probe = std::make_shared<LockProbeBoxes>(opt_.dataFile);
//   boxes_ = probe;  SetMesBoxProvider(boxes_);
//   ...  EXPECT_EQ(probe->Free(), (std::vector<bool>{true, true}));
#pragma once

#include <sqlite3.h>

#include <string>
#include <utility>
#include <vector>

#include "foundation/msgbox.h"

class LockProbeBoxes : public RecordingBoxes {
 public:
  explicit LockProbeBoxes(std::string dataFile) : file_(std::move(dataFile)) {}
  int Show(std::uint32_t owner, const std::string& text, const std::string& caption, std::uint32_t style) override {
    free_.push_back(WriteLockFree());
    return RecordingBoxes::Show(owner, text, caption, style);
  }
  // For each box so far: whether the write lock was free while it was up.
  const std::vector<bool>& Free() const { return free_; }

 private:
  // No busy wait: a lock held by the window's transaction answers at once.
  bool WriteLockFree() const {
    sqlite3* db = nullptr;
    const bool ok = sqlite3_open_v2(file_.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK &&
                    sqlite3_exec(db, "BEGIN IMMEDIATE; COMMIT;", nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(db);
    return ok;
  }
  std::string file_;
  std::vector<bool> free_;
};
