// Text in the system's own 8-bit encoding, exactly or not at all.
#include "conversion/SystemCodePage.h"

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <climits>
#endif

namespace marrowick {

std::optional<std::string> SystemCodePageText(std::string_view text) {
#ifdef _WIN32
    // Empty text returns early because the conversion calls reject a length of zero. Under a UTF-8
    // code page the bytes already fit and are not checked for validity.
    if (text.empty() || ::GetACP() == CP_UTF8) return std::string(text);
    // The Windows calls take int lengths, so the size is bounded before the cast below.
    if (text.size() > static_cast<std::size_t>(INT_MAX / 2)) return std::nullopt;
    const int length = static_cast<int>(text.size());
    // A null output buffer only asks for the size; invalid UTF-8 gives 0 and ends as nothing.
    const int size =
        ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), length, nullptr, 0);
    if (size <= 0) return std::nullopt;
    std::wstring wide(static_cast<std::size_t>(size), L'\0');
    ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), length, wide.data(), size);
    BOOL guessed = FALSE;
    // Windows sets guessed when it had to use the default character, which with best-fit off means
    // a character has no equivalent.
    const int needed = ::WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide.data(), size,
                                             nullptr, 0, nullptr, &guessed);
    if (needed <= 0 || guessed) return std::nullopt;
    std::string narrow(static_cast<std::size_t>(needed), '\0');
    ::WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide.data(), size, narrow.data(), needed,
                          nullptr, &guessed);
    if (guessed) return std::nullopt;
    return narrow;
#else
    return std::string(text);
#endif
}

}  // namespace marrowick
