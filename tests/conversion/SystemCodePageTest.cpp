// Typed text in the system's own encoding: exactly, or not at all.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "conversion/SystemCodePage.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace marrowick {
namespace {

// A character the code page lacks is never replaced by a look-alike: an "∞"
// read as "8", or full-width digits read as digits, would price bonds with a
// base unit nobody typed.
TEST(SystemCodePageText, GivesTheTextExactlyOrNothing) {
    struct Case {
        const char* name;
        std::string utf8;
        std::optional<std::string> windows1252;  // where that is the code page
    };
    const Case cases[] = {
        {"Digits", "1000", "1000"},
        {"Empty", "", ""},
        {"Latin", "caf\xC3\xA9", std::string("caf\xE9")},
        {"Infinity", "\xE2\x88\x9E", std::nullopt},
        {"FullWidthDigits", "\xEF\xBC\x91\xEF\xBC\x90\xEF\xBC\x90\xEF\xBC\x90", std::nullopt},
        {"Cyrillic", "\xD0\x96", std::nullopt},
    };
    for (const Case& c : cases) {
#ifdef _WIN32
        if (::GetACP() != 1252) GTEST_SKIP() << "the code page is " << ::GetACP() << ", not 1252";
        EXPECT_EQ(SystemCodePageText(c.utf8), c.windows1252) << c.name;
#else
        // Elsewhere the system's encoding is UTF-8 itself.
        EXPECT_EQ(SystemCodePageText(c.utf8), c.utf8) << c.name;
#endif
    }
}

}  // namespace
}  // namespace marrowick
