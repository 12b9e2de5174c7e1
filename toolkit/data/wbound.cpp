// The grid links and enumeration captions shared by the bound controls.
#include "toolkit/data/wbound.h"

#include <algorithm>

#include "foundation/strings.h"

std::pair<std::string_view, std::string_view> SplitGridField(std::string_view v) {
  const std::size_t dot = v.find('.');
  if (dot == std::string_view::npos) return {{}, v};
  return {v.substr(0, dot), v.substr(dot + 1)};
}

void RegEppLinkField(TWGrid& grid, IEppLink& c, std::string_view field) {
  const std::string up = UpStr(field);
  for (TColumn* col : grid.Columns())
    if (UpStr(col->FName) == up) {
      col->AddLinked(&c);
      grid.AddEppLink(&c);
      return;
    }
}

void UnregEppLink(TWGrid& grid, IEppLink& c) {
  for (TColumn* col : grid.Columns()) std::erase(col->FXEpp, &c);
  grid.DelEppLink(&c);
}

std::vector<std::string> EnumCaptions(const HENUM* e) {
  std::vector<std::string> out;
  if (!e || !e->eca) return out;
  for (std::int32_t i = 0; i < e->qel; ++i) out.emplace_back(e->eca[i]);
  return out;
}
