// The grid-field texts and enumeration captions shared by the bound controls.
#include "toolkit/data/wbound.h"

std::pair<std::string_view, std::string_view> SplitGridField(std::string_view v) {
  const std::size_t dot = v.find('.');
  if (dot == std::string_view::npos) return {{}, v};
  return {v.substr(0, dot), v.substr(dot + 1)};
}

std::vector<std::string> EnumCaptions(const HENUM* e) {
  std::vector<std::string> out;
  if (!e || !e->eca) return out;
  for (std::int32_t i = 0; i < e->qel; ++i) out.emplace_back(e->eca[i]);
  return out;
}
