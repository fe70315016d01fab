// The system's own text: typed text in its 8-bit encoding exactly or not at
// all, and on Windows UTF-16 and the system's error words.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "conversion/SystemText.h"

#ifdef _WIN32
#include "conversion/WindowsHeader.h"
#endif

namespace marrowick {
namespace {

// A character the code page lacks is never replaced by a look-alike: an "∞"
// read as "8", or full-width digits read as digits, would price bonds with a
// base unit nobody typed. Such a base unit stays as typed, in UTF-8.
TEST(SystemText, TheCodePageTakesTheTextExactlyOrNotAtAll) {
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
        SCOPED_TRACE(c.name);
#ifdef _WIN32
        if (::GetACP() != 1252) GTEST_SKIP() << "the code page is " << ::GetACP() << ", not 1252";
        EXPECT_EQ(SystemCodePageText(c.utf8), c.windows1252);
        const BaseUnitText base = BaseUnitAsTyped(c.utf8);
        EXPECT_EQ(base.text, c.windows1252.value_or(c.utf8));
        EXPECT_EQ(base.encoding,
                  c.windows1252 ? MessageEncoding::SystemCodePage : MessageEncoding::Utf8);
#else
        // Elsewhere the system's encoding is UTF-8 itself.
        EXPECT_EQ(SystemCodePageText(c.utf8), c.utf8);
        EXPECT_EQ(BaseUnitAsTyped(c.utf8).text, c.utf8);
        EXPECT_EQ(BaseUnitAsTyped(c.utf8).encoding, MessageEncoding::SystemCodePage);
#endif
    }
}

#ifdef _WIN32
TEST(SystemText, Utf16RoundTripsAndRefusesWhatIsNotUtf8) {
    const std::string text = "Z\xC3\xBCrich \xF0\x9F\x92\xB5";  // a character beyond 16 bits
    EXPECT_EQ(WideText(text), std::wstring(L"Z\u00FCrich \U0001F4B5"));
    EXPECT_EQ(Utf8Text(WideText(text)), text);
    EXPECT_EQ(WideTextExactly(text), WideText(text));
    EXPECT_EQ(WideTextExactly("\xFF"), std::nullopt);
    EXPECT_EQ(WideText("caf\xE9", 1252), std::wstring(L"caf\u00E9"));
}

TEST(SystemText, ErrorCodesHaveTheSystemsWords) {
    const std::string words = SystemErrorText(ERROR_FILE_NOT_FOUND);
    EXPECT_FALSE(words.empty());
    EXPECT_FALSE(words.ends_with(".")) << words;
    EXPECT_FALSE(words.ends_with("\n")) << words;
}
#endif

}  // namespace
}  // namespace marrowick
