// DOS-packed dates and times (as file systems and archives keep them) to and
// from the framework's date and time records.
//   DOS date: day bits 0-4, month 5-8, year - 1980 in 9-15.
//   DOS time: second / 2 in bits 0-4, minute 5-10, hour 11-15.
// 0 stands for no date or time both ways. Packing takes the record's bytes as
// they stand, without masking them to their bit widths. No state: any thread.
#pragma once

#include <cstdint>

#include "foundation/dates.h"

BZDATEL DosToDatel(std::uint16_t dos);
std::uint16_t DatelToDos(const BZDATEL& date);
BZTIMEL DosToTimel(std::uint16_t dos);
std::uint16_t TimelToDos(const BZTIMEL& time);
