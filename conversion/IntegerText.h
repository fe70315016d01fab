#pragma once

// The integer text rule for the base unit and the month values.

#include <cstdint>
#include <string_view>

#include "conversion/Failures.h"

namespace marrowick {

// The integer text rule for the base unit and every month value: leading
// blanks, then a decimal number with an optional sign, or a hexadecimal one
// after "$", "x", "X" or "0x"/"0X"; the text ends at its first NUL byte.
// Throws IntegerTextError naming the whole text as handed in.
std::int32_t ParseIntegerText(std::string_view text);

// The base unit as typed, by the same rule; a refusal quotes it as
// `encoding` says its bytes read.
std::int32_t ParseBaseUnit(std::string_view text, MessageEncoding encoding);

}  // namespace marrowick
