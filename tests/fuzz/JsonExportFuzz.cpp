// Whole runs over a fuzzed JSON export, read in fuzzed pieces. The input is
// JSON text in which a marker byte and a count expand into long stretches,
// so that mutations reach what hand-written JSON rarely does: values nested
// thousands deep, arrays of millions of members, values longer than any
// export holds.
//   byte 0     the host hands out at most that number * 97 + 1 bytes per read
//   the rest   the text; 0xF0 n: n * 4096 "[", 0xF1 n: n * 4096 "]",
//              0xF2 n: n * 4096 "[],", 0xF3 n: n * 4096 "1"
// Checks: no crash, no abort, no allocation beyond the limit fuzz.sh sets;
// every failure has a message; the output is whole rows; and where the text
// is small enough for a document parser to judge, text it refuses as JSON
// is refused for what it is, never converted.
#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "conversion/ConvertValueFile.h"
#include "conversion/Failures.h"
#include "tests/fuzz/FuzzCheck.h"
#include "tests/support/MemoryFileSystem.h"

namespace marrowick::test {
namespace {

constexpr std::size_t kStretch = 4096;
constexpr std::size_t kLargestText = std::size_t{16} << 20;
// Deeper than this a document parser recurses too far to be a reference.
constexpr std::size_t kReferenceLimit = 64 * 1024;

std::string Expanded(std::string_view input) {
    std::string text;
    for (std::size_t i = 0; i < input.size() && text.size() < kLargestText; ++i) {
        const auto byte = static_cast<unsigned char>(input[i]);
        if (byte < 0xF0 || byte > 0xF3 || i + 1 == input.size()) {
            text += input[i];
            continue;
        }
        const std::size_t count = static_cast<unsigned char>(input[++i]) * kStretch;
        const char* unit = byte == 0xF0 ? "[" : byte == 0xF1 ? "]" : byte == 0xF2 ? "[]," : "1";
        for (std::size_t k = 0; k < count && text.size() < kLargestText; ++k) text += unit;
    }
    return text;
}

// Whole CR LF lines, a multiple of twelve of them.
void CheckWholeRows(const std::string& output) {
    std::size_t lines = 0;
    for (std::size_t at = output.find("\r\n"); at != std::string::npos;
         at = output.find("\r\n", at + 2))
        ++lines;
    Require(output.empty() || output.ends_with("\r\n"), "a price list that ends inside a line");
    Require(lines % 12 == 0, "a row's lines cut short");
}

}  // namespace
}  // namespace marrowick::test

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace marrowick;
    using test::Require;
    if (size < 1) return 0;
    const std::size_t readLimit = static_cast<std::size_t>(data[0]) * 97 + 1;
    const std::string text =
        test::Expanded(std::string_view(reinterpret_cast<const char*>(data) + 1, size - 1));

    test::MemoryFileSystem files;
    files.input = "{" + text;  // always read as JSON
    files.readLimit = readLimit;
    std::optional<std::string> failure;
    try {
        ConvertValueFile("values.json", "prices.csv", "100", files);
    } catch (const ConversionFailure& caught) {
        failure = caught.Message();
        Require(!failure->empty(), "a failure without a message");
    }
    Require(files.openFiles == 0, "a run left a file open");
    test::CheckWholeRows(files.output);

    if (files.input.size() <= test::kReferenceLimit) {
        const bool json = nlohmann::json::accept(files.input);
        if (!json) {
            Require(failure.has_value(), "text that is not JSON converted");
            Require(files.output.empty(), "text that is not JSON wrote lines");
        }
    }
    return 0;
}
