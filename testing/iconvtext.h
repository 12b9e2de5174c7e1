// Text converted by the C library's iconv, so that a test checks the system's
// own code page tables against a table no one here wrote:
//   EXPECT_EQ(cp1251::Cp1251ToUtf8(b), IconvText("CP1251", "UTF-8", b));
#pragma once

#include <gtest/gtest.h>
#include <iconv.h>

#include <string>

// The text in code page `to`; a failed conversion fails the calling test.
inline std::string IconvText(const char* from, const char* to, const std::string& text) {
  iconv_t cd = iconv_open(to, from);
  EXPECT_NE(cd, reinterpret_cast<iconv_t>(-1));
  std::string in = text, out(text.size() * 4, '\0');
  char* ip = in.data();
  char* op = out.data();
  std::size_t il = in.size(), ol = out.size();
  EXPECT_NE(iconv(cd, &ip, &il, &op, &ol), static_cast<std::size_t>(-1));
  iconv_close(cd);
  out.resize(out.size() - ol);
  return out;
}
