// The window rules that need no screen, as tables of cases.
#include <gtest/gtest.h>

#include "ui/ShellRules.h"

namespace marrowick {
namespace {

struct PathCase {
    const char* name;
    // Both strings hold UTF-8 bytes and are decoded with fromUtf8. A letter from A to F directly
    // after an escape such as \x89 would be read as part of it; the P in the accented row is not.
    const char* executable;
    // Decides which character separates folders: with Backslash a slash is part of the name, and
    // with Slash a backslash is.
    PathStyle style;
    const char* expected;
};

// GoogleTest finds this overload through the argument's namespace and prints the row's name
// instead of the raw bytes of the struct.
void PrintTo(const PathCase& row, std::ostream* out) { *out << row.name; }

// GoogleTest appends this to the test name, so each row of a suite needs a distinct name made of
// letters, digits or underscores.
std::string RowName(const testing::TestParamInfo<PathCase>& info) { return info.param.name; }

class ApplicationTitleTest : public testing::TestWithParam<PathCase> {};

// The title is the text after the last separator, cut at its first dot, with every character but
// the first in lower case: CONVERT.V2.EXE gives CONVERT and then Convert. A name that starts with
// a dot leaves an empty title.
TEST_P(ApplicationTitleTest, FollowsTheTitleRule) {
    const PathCase& row = GetParam();
    EXPECT_EQ(ApplicationTitleFor(QString::fromUtf8(row.executable), row.style),
              QString::fromUtf8(row.expected));
}

INSTANTIATE_TEST_SUITE_P(
    Rows, ApplicationTitleTest,
    testing::Values(
        PathCase{"CutAtFirstDot", R"(C:\Tools\CONVERT.V2.EXE)", PathStyle::Backslash, "Convert"},
        PathCase{"LowerCaseKept", R"(C:\bonds.exe)", PathStyle::Backslash, "bonds"},
        PathCase{"FirstLetterKeepsItsCase", R"(D:\x\mArRoWiCk.exe)", PathStyle::Backslash,
                 "marrowick"},
        PathCase{"NoSeparator", "PRICES.EXE", PathStyle::Backslash, "Prices"},
        PathCase{"SlashIsNoSeparatorThere", R"(C:\a/b.exe)", PathStyle::Backslash, "a/b"},
        PathCase{"NameStartsWithDot", R"(C:\x\.hidden)", PathStyle::Backslash, ""},
        PathCase{"HostForm", "/usr/local/bin/marrowick", PathStyle::Slash, "marrowick"},
        PathCase{"HostFormBackslashIsACharacter", "/opt/A\\B.bin", PathStyle::Slash, "A\\b"},
        PathCase{"NonAsciiLowerCased", "/opt/\xC3\x89PARGNE", PathStyle::Slash, "\xC3\x89pargne"}),
    RowName);

class HelpPagePathTest : public testing::TestWithParam<PathCase> {};

// The expected path is the folder part plus a separator plus help.html. One separator after a
// folder is dropped first, so C:\Tools\conv.exe gives C:\Tools\help.html. A root keeps its own,
// hence C:\\help.html and //help.html, and so does a doubled separator, which ends up as three.
TEST_P(HelpPagePathTest, PutsTheHelpPageBesideTheExecutable) {
    const PathCase& row = GetParam();
    EXPECT_EQ(HelpPagePathFor(QString::fromUtf8(row.executable), row.style),
              QString::fromUtf8(row.expected));
}

INSTANTIATE_TEST_SUITE_P(
    Rows, HelpPagePathTest,
    testing::Values(
        PathCase{"Folder", R"(C:\Tools\conv.exe)", PathStyle::Backslash, R"(C:\Tools\help.html)"},
        PathCase{"DriveRootGivesTwoBackslashes", R"(C:\conv.exe)", PathStyle::Backslash,
                 R"(C:\\help.html)"},
        PathCase{"NetworkShareKeepsLeadingBackslashes", R"(\\server\share\conv.exe)",
                 PathStyle::Backslash, R"(\\server\share\help.html)"},
        PathCase{"DriveWithoutFolder", R"(C:conv.exe)", PathStyle::Backslash, R"(C:\help.html)"},
        PathCase{"DoubledBackslashKept", R"(C:\Tools\\conv.exe)", PathStyle::Backslash,
                 R"(C:\Tools\\\help.html)"},
        PathCase{"NoFolderAtAll", "conv.exe", PathStyle::Backslash, R"(\help.html)"},
        PathCase{"HostForm", "/usr/lib/marrowick/marrowick", PathStyle::Slash,
                 "/usr/lib/marrowick/help.html"},
        PathCase{"HostRoot", "/marrowick", PathStyle::Slash, "//help.html"},
        PathCase{"HostFormColonIsACharacter", "/opt/a:b/marrowick", PathStyle::Slash,
                 "/opt/a:b/help.html"}),
    RowName);

struct FitCase {
    const char* name;
    QPoint designed;
    // Size with the frame included, since the whole window has to fit and not just its client
    // area.
    QSize outer;
    QRect available;
    QPoint expected;
};

// Each axis is handled alone. On 800 x 600 the right edge 314 + 301 = 615 fits, so x stays, while
// the bottom edge 799 + 172 = 971 does not, so y becomes 600 - 172 = 428. A window larger than the
// area lands on the area's top left corner, which wins over the right and bottom edges.
TEST(FitOnScreenTest, MovesTheWindowOnlyAsFarAsNeeded) {
    const std::vector<FitCase> rows = {
        {"FitsAtDesign", {314, 799}, {301, 172}, {0, 0, 1920, 1040}, {314, 799}},
        {"FitsExactly", {314, 799}, {301, 172}, {0, 0, 615, 971}, {314, 799}},
        {"TooLowOnly", {314, 799}, {301, 172}, {0, 0, 1280, 960}, {314, 788}},
        {"SmallScreen", {314, 799}, {301, 172}, {0, 0, 800, 600}, {314, 428}},
        {"TinyScreen", {314, 799}, {301, 172}, {0, 0, 500, 300}, {199, 128}},
        {"AreaWithTaskbarOnTop", {314, 10}, {301, 172}, {0, 40, 1920, 1000}, {314, 40}},
        {"SecondScreenArea", {314, 799}, {301, 172}, {1920, 0, 1024, 768}, {1920, 596}},
        {"LargerThanArea", {314, 799}, {301, 172}, {10, 20, 200, 100}, {10, 20}},
    };
    for (const FitCase& row : rows) {
        EXPECT_EQ(FitOnScreen(row.designed, row.outer, row.available), row.expected) << row.name;
    }
}

// Unlike FitOnScreen, the result carries a size too. Moving comes first: in a 512 x 300 area the
// window keeps 367 x 220 and goes to 512 - 367 = 145 and 300 - 220 = 80. Only a side longer than
// the area is cut, so a width of 340 shrinks that side alone and the height stays 220.
TEST(FitInsideTest, KeepsMovesOrShrinksTheWindowJustEnough) {
    // The help window as designed: outer 367 x 220 at 561, 566.
    const QRect help{561, 566, 367, 220};
    struct Row {
        const char* name;
        QRect outer;
        QRect available;
        QRect expected;
    };
    const std::vector<Row> rows = {
        {"FitsAtDesign", help, {0, 0, 1920, 1040}, help},
        {"FitsExactly", help, {0, 0, 928, 786}, help},
        {"OnlyTitleBarShowing", help, {0, 0, 1024, 600}, {561, 380, 367, 220}},
        {"Scaled1024x600", help, {0, 0, 512, 300}, {145, 80, 367, 220}},
        {"Scaled1280x1024", help, {0, 0, 640, 512}, {273, 292, 367, 220}},
        {"NarrowerThanWindow", help, {0, 0, 340, 512}, {0, 292, 340, 220}},
        {"SmallerEveryWay", help, {0, 0, 341, 200}, {0, 0, 341, 200}},
        {"AreaBelowATopPanel", {100, 0, 367, 220}, {0, 32, 1024, 568}, {100, 32, 367, 220}},
        {"SecondMonitorArea", help, {1920, 0, 300, 200}, {1920, 0, 300, 200}},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(FitInside(row.outer, row.available), row.expected) << row.name;
    }
}

TEST(NearestMonitorTest, PrefersTheLargestOverlapThenTheShortestGap) {
    const QList<QRect> monitors = {{0, 0, 1920, 1080}, {1920, 0, 1280, 1024}};
    struct Row {
        const char* name;
        QRect window;
        // Index into the monitors list, or -1 when the list is empty, as the last check shows.
        qsizetype expected;
    };
    // A window from x 1800 to 2100 has 120 columns on the first monitor and 180 on the second, so
    // the second wins; from 1700 to 2000 it is 220 against 80. The last two rows overlap neither
    // monitor, so distance decides: x 3300 lies 100 past the second one's right edge at 3200.
    const std::vector<Row> rows = {
        {"InsideFirst", {100, 100, 300, 200}, 0},       {"InsideSecond", {2000, 100, 300, 200}, 1},
        {"MostlyOnSecond", {1800, 100, 300, 200}, 1},   {"MostlyOnFirst", {1700, 100, 300, 200}, 0},
        {"OffRightOfSecond", {3300, 100, 300, 200}, 1}, {"BelowFirst", {100, 1200, 300, 200}, 0},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(NearestMonitor(row.window, monitors), row.expected) << row.name;
    }
    EXPECT_EQ(NearestMonitor({0, 0, 10, 10}, {}), -1);
}

// On a change of monitor the window keeps its offset from the monitor's corner: 2000 - 1920 = 80.
// Only the right and bottom edges are then pulled back: 1700 + 1920 = 3620 would pass 3200, so x
// becomes 3200 - 367 = 2833. An offset of -20 stays negative, and on the same monitor nothing
// moves, even when the window reaches off it.
TEST(MonitorRuleTest, MovesTheHelpWindowToTheMainWindowsMonitor) {
    const QRect left{0, 0, 1920, 1080};
    const QRect right{1920, 0, 1280, 1024};
    struct Row {
        const char* name;
        QRect window;
        QRect windowMonitor;
        QRect mainMonitor;
        QPoint expected;
    };
    const std::vector<Row> rows = {
        {"SameMonitorStays", {561, 566, 367, 220}, left, left, {561, 566}},
        {"SameMonitorEvenWhenReachingOff", {1800, 1000, 367, 220}, left, left, {1800, 1000}},
        {"KeepsOffset", {561, 566, 367, 220}, left, right, {1920 + 561, 566}},
        {"PulledBackFromRightAndBottom",
         {1700, 900, 367, 220},
         left,
         right,
         {3200 - 367, 1024 - 220}},
        {"BackToTheLeftMonitor", {2000, 30, 367, 220}, right, left, {80, 30}},
        {"LeftAndTopNotCorrected", {1900, -10, 367, 220}, right, left, {-20, -10}},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(MonitorRulePosition(row.window, row.windowMonitor, row.mainMonitor), row.expected)
            << row.name;
    }
}

// Across, (1920 - 600) / 2 = 660; down, (1080 - 400) / 3 = 226, with the fraction dropped. The
// second case adds the monitor's own corner: 1920 + 340 and 100 + 208.
TEST(DialogPositionTest, CentresAcrossAndAThirdDown) {
    EXPECT_EQ(DialogPosition({600, 400}, {0, 0, 1920, 1080}), QPoint(660, 226));
    EXPECT_EQ(DialogPosition({600, 400}, {1920, 100, 1280, 1024}), QPoint(2260, 308));
}

TEST(DialogGeometryTest, StaysWithinTheAvailableArea) {
    struct Row {
        const char* name;
        QSize outer;
        // The position is worked out from the full monitor, and the available area only limits the
        // result. The two differ where a taskbar takes space.
        QRect monitor;
        QRect available;
        QRect expected;
    };
    // In the taskbar row the third-down rule gives (600 - 435) / 3 = 55, but 55 + 435 = 490 passes
    // the area's bottom at 480, so y drops to 45. With only 400 available the height is cut to 400
    // and y becomes 0, while x stays centred at (1024 - 632) / 2 = 196.
    const std::vector<Row> rows = {
        {"FitsCentred", {632, 435}, {0, 0, 1920, 1080}, {0, 0, 1920, 1040}, {644, 215, 632, 435}},
        // Qt's preferred size at 200% on 1024 x 600, in device pixels halved.
        {"LargerThanScaledScreen",
         {632, 435},
         {0, 0, 512, 300},
         {0, 0, 512, 300},
         {0, 0, 512, 300}},
        {"TallerThanArea", {632, 435}, {0, 0, 1024, 600}, {0, 0, 1024, 400}, {196, 0, 632, 400}},
        {"PulledUpFromATaskbar",
         {632, 435},
         {0, 0, 1024, 600},
         {0, 0, 1024, 480},
         {196, 45, 632, 435}},
        {"SecondMonitor",
         {632, 435},
         {1920, 0, 640, 512},
         {1920, 0, 640, 512},
         {1924, 25, 632, 435}},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(DialogGeometry(row.outer, row.monitor, row.available), row.expected) << row.name;
    }
}

}  // namespace
}  // namespace marrowick
