// Test helper: pixels of a PNG file read by Pillow (Debian's python3-pil), so
// that a file the class library wrote is checked by a decoder this project did
// not write. Debian's own Python is named: the one first on the path may not
// see Debian's packages.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

#include "platform/vcl/graphics.h"

namespace testpng {

constexpr const char* kPngReader = R"PY(
import sys
from PIL import Image
im = Image.open(sys.argv[1])
assert im.format == 'PNG'
im = im.convert('RGB')
xy = list(map(int, sys.argv[2:]))
print(' '.join(str(r | g << 8 | b << 16) for r, g, b in (im.getpixel(p) for p in zip(xy[::2], xy[1::2]))))
)PY";

// A file name in the temporary folder that is this process's own.
inline std::string TmpName(const char* what, const char* ext) {
  const char* tmp = std::getenv("TMPDIR");
  return std::string(tmp && *tmp ? tmp : "/tmp") + "/brenmoor_" + what + "_" + std::to_string(::getpid()) + ext;
}

// What one of the Pillow scripts above prints for the PNG file and numbers.
inline std::string RunPillow(const char* code, const char* what, const std::string& png, const std::vector<int>& args) {
  const std::string script = TmpName(what, ".py");
  if (FILE* f = std::fopen(script.c_str(), "w")) {
    std::fputs(code, f);
    std::fclose(f);
  }
  std::string cmd = "/usr/bin/python3 " + script + " " + png;
  for (int v : args) cmd += " " + std::to_string(v);
  std::string out;
  if (FILE* p = ::popen(cmd.c_str(), "r")) {
    char buf[4096];
    while (std::fgets(buf, sizeof buf, p)) out += buf;
    ::pclose(p);
  }
  std::remove(script.c_str());
  return out;
}

// The colours (TColor, red in the low byte) at the points; fewer when the file
// is no PNG or a point lies outside it.
inline std::vector<TColor> PngPixels(const std::string& png, const std::vector<std::pair<int, int>>& points) {
  std::vector<int> args;
  for (auto [x, y] : points) args.insert(args.end(), {x, y});
  std::vector<TColor> colours;
  std::istringstream in(RunPillow(kPngReader, "pngread", png, args));
  for (long v; in >> v;) colours.push_back(static_cast<TColor>(v));
  return colours;
}

constexpr const char* kPngInkReader = R"PY(
import sys
from PIL import Image
im = Image.open(sys.argv[1]).convert('RGB')
n = list(map(int, sys.argv[2:]))
out = []
for l, t, r, b in zip(n[::4], n[1::4], n[2::4], n[3::4]):
    inside = 0 <= l < r <= im.width and 0 <= t < b <= im.height
    out.append('1' if inside and any(lo != hi for lo, hi in im.crop((l, t, r, b)).getextrema()) else '0')
print(' '.join(out))
)PY";

// For each rectangle (Left, Top, Right, Bottom; right and bottom outside it):
// whether it lies whole in the picture and shows more than one colour, as an
// item whose text is drawn on its ground does. Fewer when the file is no PNG.
inline std::vector<bool> PngInked(const std::string& png, const std::vector<TRect>& rects) {
  std::vector<int> args;
  for (const TRect& r : rects) args.insert(args.end(), {r.Left, r.Top, r.Right, r.Bottom});
  std::vector<bool> inked;
  std::istringstream in(RunPillow(kPngInkReader, "pnginked", png, args));
  for (int v; in >> v;) inked.push_back(v == 1);
  return inked;
}

// Width and height from the file's header; 0, 0 when it is no PNG file.
inline std::pair<int, int> PngSize(const std::string& png) {
  unsigned char h[24] = {};
  FILE* f = std::fopen(png.c_str(), "rb");
  if (!f) return {0, 0};
  const std::size_t n = std::fread(h, 1, sizeof h, f);
  std::fclose(f);
  if (n < sizeof h || h[1] != 'P' || h[2] != 'N' || h[3] != 'G') return {0, 0};
  auto be = [&](int at) { return (h[at] << 24) | (h[at + 1] << 16) | (h[at + 2] << 8) | h[at + 3]; };
  return {be(16), be(20)};
}

// A fresh file name in the temporary folder.
inline std::string PngName(const char* what) { return TmpName(what, ".png"); }

}  // namespace testpng
