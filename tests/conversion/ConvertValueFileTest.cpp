// Whole runs: their lines, their failures and what they leave on disk.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "conversion/ConvertValueFile.h"
#include "conversion/Failures.h"
#include "tests/support/FailureOf.h"
#include "tests/support/FaultExpectations.h"
#include "tests/support/Files.h"
#include "tests/support/MemoryFileSystem.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/ValueFileText.h"

#ifndef _WIN32
#include <pwd.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace marrowick {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;
using test::AnyOperation;
using test::ExpectRunEndedAt;
using test::FailEachOperationInTurn;
using test::FailureOf;
using test::MemoryFileSystem;
using test::PriceLinesOf;
using test::ReadFile;
using test::ValueRow;
using test::WriteFile;

// A row is an 11-character start and twelve value fields of 6 characters, 83 in all before its
// line end. In "N2004061999" the N gives series EE, 200406 the date 06/2004 and 1999 the issue
// year, as the matching price lines show.
const std::string kRow1 = ValueRow("N2004061999", "  1234");
const std::string kRow2 = ValueRow("E2004061980", "011062");
const std::string kRow3 = ValueRow("I2004062001", "NO PAY");
// Prices for base unit 100, at which a value is divided by 2500: 1234 gives 0.493600 and 011062
// gives 4.424800. NO PAY prices as zero.
const std::string kLines1 = PriceLinesOf("1999", "EE", "0.493600", "06/2004");
const std::string kLines2 = PriceLinesOf("1980", "E", "4.424800", "06/2004");
const std::string kLines3 = PriceLinesOf("2001", "I", "0.000000", "06/2004");

class ConvertValueFileTest : public test::ScratchFolderTest {};

struct RunCase {
    const char* name;
    std::string input;
    // Kept as text because the cases include units that are not numbers.
    std::string baseUnit;
    // No value means that the run must end without a failure.
    std::optional<std::string> failure;
    // What the output must hold after the run, whether it failed or not: the rows before a failure
    // stay written.
    std::string output;
};

// Checks both the failure and the file left behind, because a run that fails midway keeps the
// prices of the rows before the bad one.
TEST_F(ConvertValueFileTest, ConvertsRowsAndStopsAtTheFirstFailure) {
    // The order of the checks shows in the pairs. An empty input accepts "abc" as a base unit,
    // since the unit is read only once there is a row, and a bad unit is reported before a bad
    // value in that row. Ctrl-Z (0x1a) at the start of a line ends the input and hides what
    // follows, even junk; inside a row it leaves the row cut. Cutting a row to 80 characters
    // leaves 3 of the last field's 6, while cutting it to 83 removes only the line end.
    const RunCase cases[] = {
        {"ThreeRows", kRow1 + kRow2 + kRow3, "100", {}, kLines1 + kLines2 + kLines3},
        {"EmptyInputNeverReadsTheBaseUnit", "", "abc", {}, ""},
        {"CtrlZFirstIsAnEmptyFile", "\x1a" + kRow1, "abc", {}, ""},
        {"CtrlZStartsLineFive",
         kRow1 + kRow2 + kRow1 + kRow2 + "\x1a" + kRow3 + "junk",
         "100",
         {},
         kLines1 + kLines2 + kLines1 + kLines2},
        {"BadBaseUnit", kRow1, "abc", "'abc' is not a valid integer value", ""},
        {"EmptyBaseUnit", kRow1, "", "'' is not a valid integer value", ""},
        {"BadBaseUnitWinsOverBadValue", ValueRow("N2004061999", "12a456"), "abc",
         "'abc' is not a valid integer value", ""},
        {"ZeroBaseUnit", kRow1, "0", "Floating point division by zero", ""},
        {"ZeroBaseUnitAndNoPay", kRow3, "0", "Invalid floating point operation", ""},
        {"BadValueInRowThree", kRow1 + kRow2 + ValueRow("N2004061999", "  12.5") + kRow1, "100",
         "'  12.5' is not a valid integer value", kLines1 + kLines2},
        {"BlankLineAfterTheLastRow", kRow1 + kRow2 + "\r\n", "100",
         "'' is not a valid integer value", kLines1 + kLines2},
        {"BlankLineBetweenRowsEndsTheRunThere", kRow1 + kRow2 + "\r\n" + kRow3, "100",
         "'' is not a valid integer value", kLines1 + kLines2},
        {"BlankLineBetweenLfRows",
         "N2004061999" + std::string(72, '1') + "\n\n" + "E2004061980" + std::string(72, '2') +
             "\n",
         "100", "'' is not a valid integer value",
         PriceLinesOf("1999", "EE", "44.444400", "06/2004")},
        // A file cut inside its last field: its value's first digits would
        // make a wrong price (10 cents where 4.33 dollars are due).
        {"CutInsideTheLastField", kRow1 + kRow2.substr(0, 80), "100",
         "The value file ends inside a row; download it again", kLines1},
        {"CtrlZInsideARow", kRow1 + kRow2.substr(0, 30) + "\x1a", "100",
         "The value file ends inside a row; download it again", kLines1},
        {"LastRowWithoutItsLineEnd", kRow1 + kRow2.substr(0, 83), "100", {}, kLines1 + kLines2},
        {"LfLineEndsKeepEveryRow",
         "N2004061999" + std::string(72, '1') + "\n" + "E2004061980" + std::string(72, '2') + "\n",
         "100",
         {},
         PriceLinesOf("1999", "EE", "44.444400", "06/2004") +
             PriceLinesOf("1980", "E", "88.888800", "06/2004")},
    };
    // Both files are written anew for each case, so no case sees what an earlier one left.
    for (const RunCase& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path input = dir_ / "values.asc";
        const fs::path output = dir_ / "prices.csv";
        WriteFile(input, c.input);
        WriteFile(output, "old content");  // emptied by every run that opens it
        EXPECT_EQ(FailureOf([&] { ConvertValueFile(input.string(), output.string(), c.baseUnit); }),
                  c.failure);
        EXPECT_EQ(ReadFile(output), c.output);
    }
}

TEST_F(ConvertValueFileTest, ConvertsARealValueFile) {
    const fs::path output = dir_ / "prices.csv";
    ConvertValueFile(MARROWICK_TEST_DATA_DIR "/sb202106.asc", output.string(), "100");
    std::istringstream text(ReadFile(output));
    std::vector<std::string> lines;
    for (std::string line; std::getline(text, line);) lines.push_back(line);
    // Each of the 660 rows gives twelve lines, one for each issue month, so the first line of the
    // row at index n is at n * 12.
    ASSERT_EQ(lines.size(), 660u * 12);
    // getline takes away the LF and leaves the CR, which is why the expected lines end in one.
    EXPECT_EQ(lines[0], "198001E, 4.424800, 06/2021\r");
    EXPECT_EQ(lines[6], "198007E, 0.000000, 06/2021\r");          // six blanks
    EXPECT_EQ(lines[264 * 12], "202101EE, 0.000000, 06/2021\r");  // NO PAY
    EXPECT_EQ(lines[286 * 12], "199901EE, 1.087600, 06/2021\r");
    EXPECT_EQ(lines[538 * 12], "199901I, 3.381600, 06/2021\r");
    // Needed apart from the lines above, because getline returns the last line the same way with
    // or without its LF.
    EXPECT_TRUE(ReadFile(output).ends_with("\r\n"));
}

// The real file's lines one by one, without their line ends.
std::vector<std::string> RealLines() {
    const std::string text = ReadFile(MARROWICK_TEST_DATA_DIR "/sb202106.asc");
    std::vector<std::string> lines;
    // Every line, the last included, must end in CR LF: the search has to find an end for the next
    // start to be two characters past it.
    for (std::size_t start = 0; start < text.size();) {
        const std::size_t end = text.find("\r\n", start);
        lines.push_back(text.substr(start, end - start));
        start = end + 2;
    }
    return lines;
}

// The Treasury's files before March 1998 end each row after its last value:
// the blank fields after it are left off. Such rows price as the whole rows.
TEST_F(ConvertValueFileTest, RowsWithoutTheirTrailingBlankFieldsConvertAsWholeRows) {
    std::string trimmed;
    std::size_t shortened = 0;
    // Taken by value, since the row is shortened in place. Dropping six blanks at a time keeps
    // whole fields, and the bound of 11 protects the start of the row: six blank fields at the end
    // would bring 83 characters down to 47.
    for (std::string line : RealLines()) {
        while (line.size() > 11 && line.ends_with("      ")) line.resize(line.size() - 6);
        if (line.size() < 83) ++shortened;
        trimmed += line + "\r\n";
    }
    // Without shortened rows the two outputs would match for no reason, and the test would prove
    // nothing.
    ASSERT_GT(shortened, 20u);  // the 2021 rows, the series that ended, ...
    const fs::path input = dir_ / "values.asc";
    const fs::path whole = dir_ / "whole.csv";
    const fs::path output = dir_ / "prices.csv";
    WriteFile(input, trimmed);
    // The untouched file is converted by the same code and serves as the expected result, so no
    // prices need to be listed here.
    ConvertValueFile(MARROWICK_TEST_DATA_DIR "/sb202106.asc", whole.string(), "100");
    ConvertValueFile(input.string(), output.string(), "100");
    EXPECT_EQ(ReadFile(output), ReadFile(whole));
}

// A line that ends inside a value field is damaged: the part of the value
// before the cut would price as a wrong value (0.004000 where 4.330800 is due).
TEST_F(ConvertValueFileTest, ARowCutInsideAValueFailsAfterTheRowsBeforeIt) {
    const std::vector<std::string> lines = RealLines();
    const fs::path input = dir_ / "values.asc";
    const fs::path output = dir_ / "prices.csv";
    // At 80 characters the third row has its 11-character start, eleven whole values and half of
    // the twelfth. A complete row follows, so the message must name a damaged line and not the end
    // of the file.
    WriteFile(input, lines[0] + "\r\n" + lines[1] + "\r\n" + lines[2].substr(0, 80) + "\r\n" +
                         lines[3] + "\r\n");
    EXPECT_EQ(FailureOf([&] { ConvertValueFile(input.string(), output.string(), "100"); }),
              "Line 3 of the value file ends inside a field; download it again");
    const std::string prices = ReadFile(output);
    // Two rows of twelve lines. The eleven whole values of the damaged row are not written either,
    // so a row is priced completely or not at all.
    EXPECT_EQ(std::count(prices.begin(), prices.end(), '\n'), 24u);
    EXPECT_TRUE(prices.ends_with("197912E, 4.424800, 06/2021\r\n")) << prices;
}

// Covers failures to open either file, and checks after each one that the files already there
// still hold what they held.
TEST_F(ConvertValueFileTest, FileFailuresNameTheirCauseAndSpareOtherFiles) {
    const fs::path input = dir_ / "values.asc";
    const fs::path output = dir_ / "prices.csv";
    const fs::path folder = dir_ / "folder";
    WriteFile(input, kRow1);
    fs::create_directory(folder);
    struct Case {
        const char* name;
        fs::path input;
        fs::path output;
        std::string message;
    };
    // The name with a NUL is built with the s suffix, which keeps the characters after the NUL; a
    // plain literal would be cut to "prices".
    const Case cases[] = {
        {"MissingInput", dir_ / "missing.asc", output, "File not found"},
        {"InputInMissingFolder", dir_ / "no" / "values.asc", output, "Invalid filename"},
        {"InputIsAFolder", folder, output, "File access denied"},
        {"OutputInMissingFolder", input, dir_ / "no" / "prices.csv", "Invalid filename"},
        {"OutputUnderAFile", input, input / "prices.csv", "Invalid filename"},
        {"OutputIsAFolder", input, folder, "File access denied"},
        {"SameFileTwice", input, input, "I/O error 32"},
#ifdef _WIN32
        {"NulInTheName", input, dir_ / "prices\0.csv"s, "I/O error 123"},  // ERROR_INVALID_NAME
#else
        {"NulInTheName", input, dir_ / "prices\0.csv"s, "I/O error 22"},
#endif
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Written again for each case, so that "kept" below speaks for this run alone.
        WriteFile(output, "kept");
        EXPECT_EQ(FailureOf([&] { ConvertValueFile(c.input.string(), c.output.string(), "100"); }),
                  c.message);
        // Shows that the output is not emptied when the run fails on opening its files, not even
        // when the input is the one at fault.
        EXPECT_EQ(ReadFile(output), "kept");
        // Matters most where one file is given as both input and output: emptying the output would
        // destroy the values.
        EXPECT_EQ(ReadFile(input), kRow1);
        // A name cut short at its NUL would have created this file in place of a failure.
        EXPECT_FALSE(fs::exists(dir_ / "prices"));
    }
    // A failed run holds nothing: the same files convert at once.
    ConvertValueFile(input.string(), output.string(), "100");
    // The input and output here are the ones used in the failed runs above, so a handle left open
    // or a lock left behind could show up at this point.
    EXPECT_EQ(ReadFile(output), kLines1);
}

// On Windows the standard library cannot remove folders this deep, so the
// Windows file layer's own tests cover long paths there.
#ifndef _WIN32
TEST_F(ConvertValueFileTest, PathsLongerThanTwoHundredFiftyNineBytesNameTheirFile) {
    fs::path folder = dir_;
    // Six folder names of 50 characters, each with its separator, add 306 to the path, while each
    // single name stays well within what common file systems allow.
    for (int i = 0; i < 6; ++i) folder /= std::string(50, static_cast<char>('a' + i));
    fs::create_directories(folder);
    const fs::path input = folder / "values.asc";
    const fs::path output = folder / "prices.csv";
    // Guards the purpose of the test: with a shorter path it would pass without trying a long one.
    ASSERT_GT(output.string().size(), 300u);
    WriteFile(input, kRow1);
    ConvertValueFile(input.string(), output.string(), "100");
    EXPECT_EQ(ReadFile(output), kLines1);
}
#endif

#ifndef _WIN32
// On Linux /dev/full can be opened, but writes to it fail for lack of space, which is error number
// 28 there. The failure therefore comes from writing and not from opening.
TEST_F(ConvertValueFileTest, AFullDiskReportsTheHostNumber) {
    const fs::path input = dir_ / "values.asc";
    WriteFile(input, kRow1);
    EXPECT_EQ(FailureOf([&] { ConvertValueFile(input.string(), "/dev/full", "100"); }),
              "I/O error 28");
}

TEST_F(ConvertValueFileTest, AReadOnlyOutputIsDeniedEvenToAdministrators) {
    const fs::path input = dir_ / "values.asc";
    const fs::path output = dir_ / "prices.csv";
    WriteFile(input, kRow1);
    WriteFile(output, "kept");
    // Only the output is made read-only. The folder and the input are opened to everyone below, so
    // that the child, running as another user, can be denied for no other reason.
    fs::permissions(output, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    fs::permissions(dir_, fs::perms::all);
    fs::permissions(input, fs::perms::all);

    // Root may write any file, so the run happens in a child that gives up root.
    int channel[2];
    // Made before the fork so that both processes share it; the child sends its message back
    // through it, as its memory is separate from the parent's.
    ASSERT_EQ(::pipe(channel), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child leaves by _exit on each path, so it never returns into the test runner or flushes
    // output buffers copied from the parent. Status 3 means that it could not give up root, 4 that
    // its message was not fully written.
    if (child == 0) {
        ::close(channel[0]);
        if (::geteuid() == 0) {
            const passwd* nobody = ::getpwnam("nobody");
            // The group must change before the user: once the process is no longer root, it may
            // not change its group.
            if (!nobody || ::setgid(nobody->pw_gid) != 0 || ::setuid(nobody->pw_uid) != 0) {
                ::_exit(3);
            }
        }
        const auto message =
            FailureOf([&] { ConvertValueFile(input.string(), output.string(), "100"); });
        // A run that wrongly succeeds sends this text, so the parent's comparison fails with a
        // readable message.
        const std::string text = message.value_or("no failure");
        const bool written =
            ::write(channel[1], text.data(), text.size()) == static_cast<ssize_t>(text.size());
        ::_exit(written ? 0 : 4);
    }
    ::close(channel[1]);
    // The parent has closed its own writing end by now; otherwise the loop below would wait
    // forever for an end of file. It reads to the end before waiting for the child, so the child
    // cannot be stuck on a full pipe.
    std::string message;
    char buffer[256];
    for (ssize_t n; (n = ::read(channel[0], buffer, sizeof buffer)) > 0;)
        message.append(buffer, static_cast<std::size_t>(n));
    ::close(channel[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    // Checked before the message, since a child that failed to prepare sends none and the
    // comparison would then hide the real cause.
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "child status " << status;
    EXPECT_EQ(message, "File access denied");
    EXPECT_EQ(ReadFile(output), "kept");
}
#endif

// Every operation of a three-row run made to fail in turn: the run reports
// that failure, does nothing after it but release its files, and leaves
// exactly the bytes the host had accepted before it.
TEST(ConvertValueFileFaults, EveryFailingOperationEndsTheRunWhereItHappened) {
    // Runs the whole sequence for both kinds of file, each with its own reference run.
    for (const bool characterDevice : {false, true}) {
        SCOPED_TRACE(characterDevice ? "character device" : "regular file");
        // The run without faults. Its record is what each failing run is compared with, so it must
        // use the same input and the same kind of file.
        MemoryFileSystem clean;
        clean.input = kRow1 + kRow2 + kRow3;
        clean.characterDevice = characterDevice;
        ConvertValueFile("in", "out", "100", clean);
        // A wrong reference would make the comparisons below meaningless, so the test stops here
        // if the prices are not as expected.
        ASSERT_EQ(clean.output, kLines1 + kLines2 + kLines3);

        // The first function repeats the reference call exactly, with the same names and base
        // unit, so that the operations of both runs correspond up to the failing one. The second
        // then compares the two records at that operation.
        FailEachOperationInTurn(
            clean, AnyOperation,
            [](MemoryFileSystem& files) { ConvertValueFile("in", "out", "100", files); },
            [&](const MemoryFileSystem& files, std::size_t failing) {
                ExpectRunEndedAt(clean, files, failing);
            });
    }
}

}  // namespace
}  // namespace marrowick
