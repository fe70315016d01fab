// ParseIntegerText against the plain reference: the same texts are accepted,
// with the same value, and a refused text is named whole in the message.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "conversion/Failures.h"
#include "conversion/IntegerText.h"
#include "tests/fuzz/FuzzCheck.h"
#include "tests/fuzz/ReferenceIntegerText.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace marrowick;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto expected = test::ReferenceIntegerText(text);
    try {
        const std::int32_t value = ParseIntegerText(text);
        test::Require(expected.has_value(), "a text the rule refuses was accepted");
        test::Require(value == *expected, "the value differs from the rule's");
    } catch (const IntegerTextError& failure) {
        test::Require(!expected.has_value(), "a text the rule accepts was refused");
        test::Require(failure.Message() == test::IntegerTextMessage(text),
                      "the message does not name the whole text");
    }
    return 0;
}
