// A paged object file may be damaged or made by anyone: whatever its bytes, the
// page reader must open, load, change and save it without a fault, reporting
// damage only through EBufsOLi or an error code.
// fuzz-deps: foundation
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>

#include "foundation/otree.h"
#include "foundation/pagedfile.h"

namespace {

// Loads the stored tree below obj, at most budget objects in all.
void LoadAll(TBufsOLi& f, TObjeList* obj, int& budget) {
  if (--budget < 0) return;
  f.LoadObj(obj);
  for (TObjeList* c = obj->FirstObjek(); c; c = obj->NextObjek()) LoadAll(f, c, budget);
}

void Exercise(const std::string& path) {
  TObjeList root("ROOT");
  std::uint32_t err = 0;
  auto f = TBufsOLi::Open(&root, path, "fuzz key", "", err);
  if (!f) return;
  try {
    int budget = 20;
    LoadAll(*f, &root, budget);
    TObjeList* kid = root.AddObj("NEW");
    f->AddToObj(&root, kid);
    const std::string text(300, 'x');
    f->SaveParam(kid, "T", fbtLStr, &text);
    if (TObjeList* first = root.FirstObjek(); first && first != kid)
      f->DelFromObj(f->PlaceOf(&root), f->PlaceOf(first));
  } catch (const EBufsOLi&) {
  }
  f->Save(err);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::string path = "/tmp/brenmoor-pagedfile-fuzz-" + std::to_string(getpid()) + ".bop";
  std::ofstream(path, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(data),
                                                               static_cast<std::streamsize>(size));
  Exercise(path);
  unlink(path.c_str());
  return 0;
}
