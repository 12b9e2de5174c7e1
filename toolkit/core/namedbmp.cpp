// Finding a named bitmap among the resources and in the images folder.
#include "toolkit/core/namedbmp.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "foundation/files.h"
#include "foundation/patterns.h"
#include "platform/vcl/comctrls.h"
#include "resources/resources.h"

namespace {

bool PlainFileName(std::string_view s) {
  // The explicit length 3 keeps the NUL byte in the searched set; without it the literal would end
  // there. Two dots in a row are refused anywhere, even in "a..b".
  return !s.empty() && s != "." && s.find_first_of(std::string_view("/\\\0", 3)) == std::string_view::npos &&
         s.find("..") == std::string_view::npos;
}

}  // namespace

std::string ImagesFolder() {
  // An empty variable counts as unset.
  if (const char* env = std::getenv("BRENMOOR_IMAGES"); env && *env) {
    std::string dir = env;
    if (dir.back() != '/') dir += '/';
    return dir;
  }
  std::error_code ec;
  // When the link cannot be read, the folder becomes "./IMAGES/", relative to the working
  // directory.
  const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  return (ec ? std::string(".") : exe.parent_path().string()) + "/IMAGES/";
}

std::string ImageFileOf(std::string_view name) {
  PBL caps;
  if (!MatchA(name, "%_BMP", caps) || !PlainFileName(caps.v[0].s)) return {};
  return ImagesFolder() + caps.v[0].s + ".bmp";
}

bool LoadNamedBitmap(TBitmap& bmp, std::string_view name) {
  // A built-in bitmap that fails to load does not end the search; the images folder is tried next.
  if (const std::string_view res = BitmapResource(name); !res.empty())
    if (bmp.LoadFromBytes(res.data(), res.size())) return true;
  const std::string file = ImageFileOf(name);
  return !file.empty() && FileExist(file) && bmp.LoadFromFile(file);
}

void AddImageBmp(TImageList& list, std::string_view name) {
  TBitmap bmp;
  // The result can be ignored because a failed load leaves the new bitmap empty, which is tested
  // below.
  LoadNamedBitmap(bmp, name);
  if (bmp.Width() == list.Width() && bmp.Height() == list.Height()) {
    bmp.Transparent = true;
    bmp.SetTransparentColor(bmp.Canvas().Pixel(0, 0));
    list.Add(bmp);
    return;
  }
  // A bitmap found nowhere gives a white picture, white being transparent.
  const TColor back = bmp.Empty() ? clWhite : bmp.Canvas().Pixel(0, 0);
  TBitmap centred;
  centred.SetSize(list.Width(), list.Height());
  centred.Canvas().Brush.Color = back;
  centred.Canvas().FillRect({0, 0, list.Width(), list.Height()});
  // A larger bitmap gets negative offsets and loses its edges evenly: 24 wide in a list of 16 is
  // drawn from -4.
  if (!bmp.Empty()) centred.Canvas().Draw((list.Width() - bmp.Width()) / 2, (list.Height() - bmp.Height()) / 2, bmp);
  centred.Transparent = true;
  centred.SetTransparentColor(back);
  list.Add(centred);
}
