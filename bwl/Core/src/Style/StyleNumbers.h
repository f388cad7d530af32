#pragma once
// The number readers of the stylesheet grammar. Each reads at p (not beyond
// end) and, on success, advances p past the number; on failure p stays. A
// number that does not fit its type is not read at all.

#include <cstdint>

namespace BV::BWL::StyleNumbers {

// Optional sign and decimal digits.
bool readSigned(char const*& p, char const* end, std::int32_t& value);
// Decimal digits.
bool readUnsigned(char const*& p, char const* end, std::uint32_t& value);
// Hexadecimal digits, either case.
bool readHex(char const*& p, char const* end, std::uint32_t& value);
// Optional sign, digits with optional fraction (a leading or trailing dot
// allowed) and optional exponent; also "nan" and "inf" or "infinity" in any
// letter case.
bool readReal(char const*& p, char const* end, float& value);

} // namespace BV::BWL::StyleNumbers
