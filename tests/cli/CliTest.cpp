#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "conversion/ConvertValueFile.h"

namespace {

namespace fs = std::filesystem;

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

std::string Quoted(const std::string& argument) {
    std::string quoted = "'";
    for (const char c : argument) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

struct Result {
    int exitCode;
    std::string out;
    std::string err;
};

class Cli : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() /
               ("marrowick-cli-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    // Runs the converter with `arguments`, standard input from `stdinFile`.
    Result Run(const std::vector<std::string>& arguments, const std::string& stdinFile = "/dev/null") {
        std::string command = Quoted(MARROWICK_CONVERT);
        for (const std::string& argument : arguments) command += " " + Quoted(argument);
        command += " <" + Quoted(stdinFile) + " >" + Quoted((dir_ / "stdout").string()) + " 2>" +
                   Quoted((dir_ / "stderr").string());
        const int status = std::system(command.c_str());
        return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, ReadFile(dir_ / "stdout"),
                ReadFile(dir_ / "stderr")};
    }

    // What the conversion itself writes, for comparison.
    std::string Expected(const std::string& baseUnit) {
        const fs::path path = dir_ / "expected.csv";
        marrowick::ConvertValueFile(MARROWICK_EXAMPLE, path.string(), baseUnit);
        return ReadFile(path);
    }

    fs::path dir_;
};

TEST_F(Cli, ConvertsWithTheDefaultOrTheGivenBaseUnit) {
    const std::string output = (dir_ / "prices.csv").string();
    const Result byDefault = Run({MARROWICK_EXAMPLE, output});
    EXPECT_EQ(byDefault.exitCode, 0);
    EXPECT_EQ(byDefault.err, "");
    EXPECT_EQ(ReadFile(output), Expected("100"));

    for (const std::string form : {"--base-unit", "--base-unit="}) {
        const std::vector<std::string> arguments =
            form == "--base-unit" ? std::vector<std::string>{form, "-100", MARROWICK_EXAMPLE, output}
                                  : std::vector<std::string>{form + "-100", MARROWICK_EXAMPLE, output};
        EXPECT_EQ(Run(arguments).exitCode, 0) << form;
        EXPECT_EQ(ReadFile(output), Expected("-100")) << form;
    }
}

TEST_F(Cli, DashMeansStandardInputAndOutput) {
    const Result result = Run({"--base-unit", "25", "-", "-"}, MARROWICK_EXAMPLE);
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.out, Expected("25"));
    EXPECT_TRUE(result.out.starts_with("198001E, 17.699200, 06/2024\r\n"));
}

TEST_F(Cli, AFailureIsShownAsTheWindowWouldShowItAndExitsWithOne) {
    const std::string output = (dir_ / "prices.csv").string();
    const std::pair<std::vector<std::string>, std::string> cases[] = {
        {{(dir_ / "missing.asc").string(), output}, "File not found.\n"},
        {{"--base-unit", "", MARROWICK_EXAMPLE, output}, "'' is not a valid integer value.\n"},
        {{"--base-unit", "abc", MARROWICK_EXAMPLE, output}, "'abc' is not a valid integer value.\n"},
        {{"--base-unit", "0", MARROWICK_EXAMPLE, output}, "Floating point division by zero.\n"},
        {{MARROWICK_EXAMPLE, MARROWICK_EXAMPLE}, "I/O error 32.\n"},
    };
    for (const auto& [arguments, message] : cases) {
        const Result result = Run(arguments);
        EXPECT_EQ(result.exitCode, 1) << message;
        EXPECT_EQ(result.err, message);
        EXPECT_EQ(result.out, "");
    }
}

TEST_F(Cli, UsageErrorsExitWithTwoAndHelpAndVersionWithZero) {
    for (const std::vector<std::string>& arguments : std::vector<std::vector<std::string>>{
             {}, {"only-one"}, {"a", "b", "c"}, {"--base-unit"}, {"--bogus", "a", "b"}}) {
        const Result result = Run(arguments);
        EXPECT_EQ(result.exitCode, 2) << arguments.size() << " arguments";
        EXPECT_NE(result.err.find("Usage: marrowick-convert"), std::string::npos);
    }
    const Result help = Run({"--help"});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_NE(help.out.find("--base-unit TEXT"), std::string::npos);
    const Result version = Run({"--version"});
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_TRUE(version.out.starts_with("marrowick-convert "));
}

}  // namespace
