// The named bitmap's table, its place in the window's chain and its settings.
#include "toolkit/core/wbitmap.h"

#include "toolkit/core/namedbmp.h"
#include "toolkit/core/wcontrol.h"

namespace {

using Row = TPropDesc<TWBitmap>;

// Ties a named bitmap to its window and to the property table that streams and settings use. The
// Bitmap row writes through SetBitmap, so a value from either source loads the picture too, while
// Name is only stored.
const Row kRows[] = {
    {.num = 2, .name = "Name", .code = pcStr, .saved = true, .getS = [](const TWBitmap& b) { return b.FName; },
     .setS = [](TWBitmap& b, std::string_view v) { b.FName = v; }},
    {.num = 3, .name = "Bitmap", .code = pcStr, .saved = true, .getS = [](const TWBitmap& b) { return b.Bitmap(); },
     .setS = [](TWBitmap& b, std::string_view v) { b.SetBitmap(v); }},
};

}  // namespace

std::span<const TPropDesc<TWBitmap>> TWBitmap::Table() { return kRows; }

TWBitmap::TWBitmap(TComponent* owner) : TComponent(owner), TWStreamed(WindowOf(owner)) {
  FBmp.Transparent = true;
  // Without a window Fpnt stays null and the bitmap is in no chain; the destructor makes the same
  // test before leaving it.
  if (FFrm) Fpnt = FFrm->AddBitmap(this);
}

TWBitmap::~TWBitmap() {
  if (FFrm) FFrm->DelBitmap(Fpnt);
}

TWBitmap* TWBitmap::CreateX(std::string_view name, TComponent* owner) {
  auto* b = new TWBitmap(owner);
  b->FName = name;
  return b;
}

void TWBitmap::SetBitmap(std::string_view name) {
  FBitmap = name;
  LoadNamedBitmap(FBmp, name);
}
