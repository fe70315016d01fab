#pragma once

// Text in the system's own 8-bit encoding, met only at the edge where a
// typed text becomes bytes of the conversion.

#include <optional>
#include <string>
#include <string_view>

namespace marrowick {

// UTF-8 `text` in the system's code page (Windows' ANSI code page), or
// nothing when a character of it has no exact equivalent there: no best-fit
// guesses, which would make an "∞" an "8" or a full-width "１" a "1".
// Elsewhere the system's encoding is UTF-8 and the text comes back as it is.
std::optional<std::string> SystemCodePageText(std::string_view text);

}  // namespace marrowick
