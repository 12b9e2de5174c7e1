// A paged object file may be damaged or made by anyone: whatever its bytes, the
// file must be refused as it opens or give a tree that is walked, changed and
// saved without a fault (damage reported only through EBufsOLi), and the saved
// file must open again and give exactly the tree that was saved.
// fuzz-deps: foundation
// fuzz-runs: 3000
// fuzz-seconds: 20
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "foundation/otree.h"
#include "foundation/pagedfile.h"
#include "fuzz/entropic.h"

namespace {

// A page-long key, as the system's own scrambled files have, made of the
// seeds' 8-byte key: the same bytes, one pass of the key per page.
std::string PageKey() {
  std::string key;
  while (key.size() < kOpPageSize) key += "fuzz key";
  return key;
}
const std::string kKey = PageKey();

// The tree of the file at path with the file given to it, or false.
bool Open(TObjeList& root, const std::string& path) {
  std::uint32_t err = 0;
  auto f = TBufsOLi::Open(&root, path, kKey, "", err);
  if (!f) return false;
  root.SetBul(f.release());
  return true;
}

void Exercise(const std::string& path) {
  std::string saved;
  {
    TObjeList root("ROOT");
    if (!Open(root, path)) return;
    try {
      root.OutS();  // every object loaded
      TObjeList* kid = root.AddObj("NEW");
      kid->SetValue("T", std::string(300, 'x'));
      kid->SetValueNN("N", 7);
      if (TObjeList* first = root.FirstObjek(); first != kid) {
        first->Clear();
        first->SetValueL("L", true);
      }
      saved = root.OutS();
      std::uint32_t err = 0;
      if (!root.SaveBufsFile(err)) return;
    } catch (const EBufsOLi&) {
      return;
    }
  }
  TObjeList back("ROOT");
  if (!Open(back, path) || back.OutS() != saved) std::abort();
  TBufsOLi& f = *back.Bul();
  f.DelFromObj(f.PlaceOf(&back), f.PlaceOf(back.FirstObjek()));
  std::uint32_t err = 0;
  f.Save(err);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) { return LowerRareFeatureThreshold(argc, argv); }

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::string path = "/tmp/brenmoor-pagedfile-fuzz-" + std::to_string(getpid()) + ".bop";
  std::ofstream(path, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(data),
                                                               static_cast<std::streamsize>(size));
  Exercise(path);
  unlink(path.c_str());
  return 0;
}
