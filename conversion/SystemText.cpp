// The system's own text: UTF-16, the 8-bit code page and error words on
// Windows, exactly or not at all.
#include "conversion/SystemText.h"

#ifdef _WIN32
#include <climits>

#include "conversion/WindowsHeader.h"
#endif

namespace marrowick {

#ifdef _WIN32
namespace {

// The UTF-16 form of `text` under `flags`, or nothing when the system refuses it.
std::optional<std::wstring> Widen(std::string_view text, unsigned codePage, DWORD flags) {
    // The system call fails on a length of 0, so an empty text is answered here and does not look
    // like a refusal.
    if (text.empty()) return std::wstring();
    if (text.size() > static_cast<std::size_t>(INT_MAX)) return std::nullopt;
    const int length = static_cast<int>(text.size());
    // With no output buffer the call only counts the UTF-16 units; as the length is given, no
    // terminating null is counted.
    const int size = ::MultiByteToWideChar(codePage, flags, text.data(), length, nullptr, 0);
    if (size <= 0) return std::nullopt;
    std::wstring wide(static_cast<std::size_t>(size), L'\0');
    if (::MultiByteToWideChar(codePage, flags, text.data(), length, wide.data(), size) != size) {
        return std::nullopt;
    }
    return wide;
}

}  // namespace

std::wstring WideText(std::string_view text, unsigned codePage) {
    // A refusal and an empty text both come back as an empty string here.
    return Widen(text, codePage, 0).value_or(std::wstring());
}

std::optional<std::wstring> WideTextExactly(std::string_view text) {
    // This flag makes the call fail on an invalid sequence, where flags of 0 would let a
    // replacement character through.
    return Widen(text, CP_UTF8, MB_ERR_INVALID_CHARS);
}

std::string Utf8Text(std::wstring_view text) {
    if (text.empty() || text.size() > static_cast<std::size_t>(INT_MAX)) return {};
    const int length = static_cast<int>(text.size());
    const int size =
        ::WideCharToMultiByte(CP_UTF8, 0, text.data(), length, nullptr, 0, nullptr, nullptr);
    if (size <= 0) return {};
    std::string narrow(static_cast<std::size_t>(size), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, text.data(), length, narrow.data(), size, nullptr, nullptr);
    return narrow;
}

std::string SystemErrorText(unsigned long code) {
    wchar_t* text = nullptr;
    // The system allocates the buffer and stores its address in `text`; inserts are ignored
    // because no arguments are passed for them.
    const DWORD length = ::FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, static_cast<DWORD>(code), 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::wstring words = length > 0 ? std::wstring(text, length) : std::wstring();
    // Freed only after the words have been copied.
    if (text != nullptr) ::LocalFree(text);
    // Trims from the back in whatever order the characters come: "Access is denied.\r\n" loses LF,
    // CR and then the full stop.
    while (!words.empty() && (words.back() == L'\n' || words.back() == L'\r' ||
                              words.back() == L'.' || words.back() == L' ')) {
        words.pop_back();
    }
    return words.empty() ? "error " + std::to_string(code) : Utf8Text(words);
}
#endif

std::optional<std::string> SystemCodePageText(std::string_view text) {
#ifdef _WIN32
    // For UTF-8 the conversion below would fail, as it accepts no `guessed` pointer there; the
    // text is returned without a validity check.
    if (text.empty() || ::GetACP() == CP_UTF8) return std::string(text);
    const std::optional<std::wstring> wide = WideTextExactly(text);
    if (!wide || wide->size() > static_cast<std::size_t>(INT_MAX)) return std::nullopt;
    const int size = static_cast<int>(wide->size());
    BOOL guessed = FALSE;
    const int needed = ::WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide->data(), size,
                                             nullptr, 0, nullptr, &guessed);
    // `guessed` is set when a character had to be replaced by the default one, so one such
    // character refuses the whole text.
    if (needed <= 0 || guessed) return std::nullopt;
    std::string narrow(static_cast<std::size_t>(needed), '\0');
    ::WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide->data(), size, narrow.data(), needed,
                          nullptr, &guessed);
    if (guessed) return std::nullopt;
    return narrow;
#else
    return std::string(text);
#endif
}

BaseUnitText BaseUnitAsTyped(std::string_view typed) {
    if (std::optional<std::string> narrow = SystemCodePageText(typed)) {
        return {std::move(*narrow), MessageEncoding::SystemCodePage};
    }
    // Text that is not valid UTF-8 can also end up here, its bytes unchanged.
    return {std::string(typed), MessageEncoding::Utf8};
}

}  // namespace marrowick
