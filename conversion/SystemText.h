#pragma once

// The system's own text, met only at the edges: UTF-8 inside, UTF-16 and the
// system's 8-bit code page where Windows speaks them, the system's words for
// its error codes, and the base unit as the user typed it.

#include <optional>
#include <string>
#include <string_view>

#include "conversion/Failures.h"

namespace marrowick {

#ifdef _WIN32
// The code page of UTF-8 (Windows' CP_UTF8).
inline constexpr unsigned kUtf8CodePage = 65001;

// `text`, whose bytes read in `codePage`, as UTF-16; a byte sequence that is
// not valid there becomes the replacement character.
std::wstring WideText(std::string_view text, unsigned codePage = kUtf8CodePage);
// UTF-8 `text` as UTF-16, or nothing when it is not valid UTF-8: a path must
// never name another file than the one given.
std::optional<std::wstring> WideTextExactly(std::string_view text);
// UTF-16 `text` as UTF-8.
std::string Utf8Text(std::wstring_view text);
// The system's words for error `code` (as GetLastError gives it), without
// their line end or final "."; "error N" when the system has none.
std::string SystemErrorText(unsigned long code);
#endif

// UTF-8 `text` in the system's code page (Windows' ANSI code page), or
// nothing when a character of it has no exact equivalent there: no best-fit
// guesses, which would make an "∞" an "8" or a full-width "１" a "1".
// Elsewhere the system's encoding is UTF-8 and the text comes back as it is.
std::optional<std::string> SystemCodePageText(std::string_view text);

// The base unit as a front end hands it to the conversion: the typed UTF-8
// text in the system's code page, as a value file's bytes read; a text with
// a character the code page lacks stays UTF-8, so that the conversion
// refuses it quoted as typed.
struct BaseUnitText {
    std::string text;
    MessageEncoding encoding = MessageEncoding::SystemCodePage;
};
BaseUnitText BaseUnitAsTyped(std::string_view typed);

}  // namespace marrowick
