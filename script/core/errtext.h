// Texts of the error codes of the Wyx parser (front end only; the framework's
// codes have their own table). A code without a text gives its decimal digits.
//
//   std::string t;  ErrTextWyx(211, t);
#pragma once

#include <string>

void ErrTextWyx(int code, std::string& text);
