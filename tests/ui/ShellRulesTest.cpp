#include <gtest/gtest.h>

#include "ui/ShellRules.h"

namespace marrowick {
namespace {

struct PathCase {
    const char* name;
    const char* executable;
    PathStyle style;
    const char* expected;
};

void PrintTo(const PathCase& row, std::ostream* out) { *out << row.name; }

std::string RowName(const testing::TestParamInfo<PathCase>& info) { return info.param.name; }

class ApplicationTitleTest : public testing::TestWithParam<PathCase> {};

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
    QSize outer;
    QRect available;
    QPoint expected;
};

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

TEST(NearestMonitorTest, PrefersTheLargestOverlapThenTheShortestGap) {
    const QList<QRect> monitors = {{0, 0, 1920, 1080}, {1920, 0, 1280, 1024}};
    struct Row {
        const char* name;
        QRect window;
        qsizetype expected;
    };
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

TEST(DialogPositionTest, CentresAcrossAndAThirdDown) {
    EXPECT_EQ(DialogPosition({600, 400}, {0, 0, 1920, 1080}), QPoint(660, 226));
    EXPECT_EQ(DialogPosition({600, 400}, {1920, 100, 1280, 1024}), QPoint(2260, 308));
}

}  // namespace
}  // namespace marrowick
