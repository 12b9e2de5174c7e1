// The property stream writer: one compiled value set as a property byte
// stream, the form in which the window toolkit loads a control the window
// lacks. Each assigned, not hidden value in value-set order: the property
// number, then its value (1 byte for characters, Booleans and enumerations, 4
// bytes little-endian for integers, a length byte and at most 255 bytes for
// strings, a size byte and the bytes for sets); a sub-object property writes,
// per object, the number, the object's own stream and 255. The top level has
// no end byte.
//
//   std::vector<std::uint8_t> s;  WritePropStream(set, s);   // s.size() == SizePropStream(set)
#pragma once

#include <cstdint>
#include <vector>

#include "script/core/registry.h"

// Sub-objects nest this many levels below the top set at most; deeper ones are
// not written (logged).
inline constexpr int kPropStreamMaxDepth = 64;

// The bytes WritePropStream appends; 0 for a nil set or one with nothing assigned.
std::int32_t SizePropStream(const TQYAVCL* set);
// Appends the stream of the value set to out.
void WritePropStream(const TQYAVCL* set, std::vector<std::uint8_t>& out);
// The objects of a sub-object value in the order they are written:
// declaration order, newest first when the property asks for it (pccLRV).
std::vector<const TQYAVCL*> PropStreamObjects(const TQYPVCL* v);
