// Test helper: pixels of a PNG file read by Python's own zlib, so that a file
// the class library wrote is checked by a decoder this project did not write.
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

// Checks PNG files with a decoder written in Python: PngPixels saves this script, runs it with the
// file name and the points, and parses the numbers it prints. The script joins the IDAT chunks,
// inflates them and undoes each row's filter from the row before. It takes 8-bit RGB or RGBA only
// and stops with an error on other kinds. Red goes into the low byte, so a pixel of 255, 128, 0
// prints as 255 + 128 * 256 = 33023.
constexpr const char* kPngReader = R"PY(
import struct, sys, zlib
d = open(sys.argv[1], 'rb').read()
assert d[:8] == b'\x89PNG\r\n\x1a\n'
i, idat = 8, b''
while i < len(d):
    n, = struct.unpack('>I', d[i:i+4]); t = d[i+4:i+8]; c = d[i+8:i+8+n]; i += 12 + n
    if t == b'IHDR': w, h, depth, kind = struct.unpack('>IIBB', c[:10])
    elif t == b'IDAT': idat += c
assert depth == 8
raw = zlib.decompress(idat); bpp = {2: 3, 6: 4}[kind]; stride = w * bpp
rows, prev, p = [], bytearray(stride), 0
for y in range(h):
    f = raw[p]; line = bytearray(raw[p+1:p+1+stride]); p += 1 + stride
    for x in range(stride):
        a = line[x-bpp] if x >= bpp else 0; b = prev[x]; c = prev[x-bpp] if x >= bpp else 0
        if f == 1: line[x] = (line[x] + a) & 255
        elif f == 2: line[x] = (line[x] + b) & 255
        elif f == 3: line[x] = (line[x] + (a + b) // 2) & 255
        elif f == 4:
            pa, pb, pc = abs(b - c), abs(a - c), abs(a + b - 2 * c)
            line[x] = (line[x] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
    rows.append(line); prev = line
xy = list(map(int, sys.argv[2:]))
print(' '.join(str(rows[y][x*bpp] | rows[y][x*bpp+1] << 8 | rows[y][x*bpp+2] << 16)
               for x, y in zip(xy[::2], xy[1::2])))
)PY";

// Colours come back in the order of the points. When the script cannot be written or Python fails,
// the result is empty, so check its size before indexing.
inline std::vector<TColor> PngPixels(const std::string& png, const std::vector<std::pair<int, int>>& points) {
  const char* tmp = std::getenv("TMPDIR");
  const std::string script = std::string(tmp && *tmp ? tmp : "/tmp") + "/brenmoor_pngread_" + std::to_string(::getpid()) + ".py";
  if (FILE* f = std::fopen(script.c_str(), "w")) {
    std::fputs(kPngReader, f);
    std::fclose(f);
  }
  std::string cmd = "python3 " + script + " " + png;
  for (auto [x, y] : points) cmd += " " + std::to_string(x) + " " + std::to_string(y);
  std::string out;
  if (FILE* p = ::popen(cmd.c_str(), "r")) {
    char buf[4096];
    while (std::fgets(buf, sizeof buf, p)) out += buf;
    ::pclose(p);
  }
  // Done after pclose, which waits for Python to finish with the script.
  std::remove(script.c_str());
  std::vector<TColor> colours;
  std::istringstream in(out);
  for (long v; in >> v;) colours.push_back(static_cast<TColor>(v));
  return colours;
}

// Width and height from the file's header; 0, 0 when it is no PNG file.
inline std::pair<int, int> PngSize(const std::string& png) {
  // The size sits at a fixed place: 8 signature bytes, 4 of chunk length and 4 of chunk type put
  // the width at 16 and the height at 20, ending at byte 24.
  unsigned char h[24] = {};
  FILE* f = std::fopen(png.c_str(), "rb");
  if (!f) return {0, 0};
  const std::size_t n = std::fread(h, 1, sizeof h, f);
  std::fclose(f);
  if (n < sizeof h || h[1] != 'P' || h[2] != 'N' || h[3] != 'G') return {0, 0};
  // PNG numbers are big-endian: bytes 0, 0, 1, 44 give 256 + 44 = 300.
  auto be = [&](int at) { return (h[at] << 24) | (h[at + 1] << 16) | (h[at + 2] << 8) | h[at + 3]; };
  return {be(16), be(20)};
}

// A fresh file name in the temporary folder.
inline std::string PngName(const char* what) {
  const char* tmp = std::getenv("TMPDIR");
  // The name depends on the given word and the process id alone, so the same word gives the same
  // file again within a process.
  return std::string(tmp && *tmp ? tmp : "/tmp") + "/brenmoor_" + what + "_" + std::to_string(::getpid()) + ".png";
}

}  // namespace testpng
