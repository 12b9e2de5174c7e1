// The built-in bitmaps: found by exact name, well-formed BMP files at their sizes,
// and read back by Python's own reader of the format.
#include "resources/resources.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "testing/foundation/testdir.h"

namespace {

std::uint32_t Le(std::string_view b, std::size_t at, int n) {
  std::uint32_t v = 0;
  for (int i = n - 1; i >= 0; --i) v = v << 8 | static_cast<unsigned char>(b[at + i]);
  return v;
}

TEST(BitmapResource, EveryNamedBitmapIsAWholeBmpOfItsSize) {
  struct Case {
    const char* name;
    std::uint32_t width, height;
  };
  const Case cases[] = {{"ACTION_CHECK_BMP", 16, 16}, {"ACTION_DELETE_BMP", 16, 16}, {"DOWNB_BMP", 16, 16},
                        {"UPB_BMP", 16, 16},          {"DAY_BMP", 32, 16},           {"PLUS_BMP", 32, 16},
                        {"LOGO_BMP", 500, 128},       {"MAINICON_BMP", 32, 32}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string_view b = BitmapResource(c.name);
    ASSERT_GE(b.size(), 54u);
    EXPECT_EQ(b.substr(0, 2), "BM");
    EXPECT_EQ(Le(b, 2, 4), b.size());
    EXPECT_EQ(Le(b, 18, 4), c.width);
    EXPECT_EQ(Le(b, 22, 4), c.height);
    EXPECT_EQ(Le(b, 28, 2), 24u);
    EXPECT_EQ(b.size(), 54 + c.height * ((c.width * 3 + 3) & ~3u));
  }
  EXPECT_TRUE(BitmapResource("action_check_bmp").empty());
  EXPECT_TRUE(BitmapResource("ACTION_BMP").empty());
  EXPECT_TRUE(BitmapResource("").empty());
}

class BitmapFileTest : public ScratchTest {};

// The files read back by a separate reader, with pixels addressed top-down.
TEST_F(BitmapFileTest, PythonReadsTheLogoAndTheTick) {
  for (const char* name : {"LOGO_BMP", "ACTION_CHECK_BMP"}) {
    std::string_view b = BitmapResource(name);
    Spit(P(name), std::string(b));
  }
  const std::string out = Py(
      "import struct,sys\n"
      "def px(p,x,y):\n"
      "  d=open(p,'rb').read(); w,h=struct.unpack('<ii',d[18:26]); o=struct.unpack('<I',d[10:14])[0]\n"
      "  s=(w*3+3)&~3; i=o+(h-1-y)*s+3*x; return tuple(d[i+2-k] for k in range(3))\n"
      "print(px(sys.argv[1],0,0), px(sys.argv[1],64,22), px(sys.argv[2],7,12))\n",
      P("LOGO_BMP") + " " + P("ACTION_CHECK_BMP"));
  // White corners, navy letters, a green tick.
  EXPECT_EQ(out, "(255, 255, 255) (0, 0, 128) (0, 128, 0)\n");
}

}  // namespace
