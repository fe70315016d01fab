// The Windows file layer against the system itself: its error codes, its
// share modes towards other programs' handles, UTF-16 names, long paths and
// the standard streams.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <utility>

#include "conversion/ConvertValueFile.h"
#include "conversion/Failures.h"
#include "conversion/FileLayer.h"
#include "conversion/WindowsHeader.h"
#include "tests/support/FailureOf.h"
#include "tests/support/Files.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/ValueFileText.h"

namespace marrowick {
namespace {

namespace fs = std::filesystem;
using test::Utf8;

const std::string kRow = test::ValueRow("N2004061999", "  1234");
const std::string kLines = test::PriceLinesOf("1999", "EE", "0.493600", "06/2004");

// Names handed to the system as they are, with the prefix that lifts the
// length limit: the checks must not depend on the code under test.
std::wstring Verbatim(const fs::path& path) { return L"\\\\?\\" + fs::absolute(path).wstring(); }

bool CreateFolder(const fs::path& path) {
    return ::CreateDirectoryW(Verbatim(path).c_str(), nullptr) != 0;
}

bool WriteBytes(const fs::path& path, const std::string& bytes) {
    const HANDLE file = ::CreateFileW(Verbatim(path).c_str(), GENERIC_WRITE, 0, nullptr,
                                      CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    DWORD written = 0;
    const bool ok =
        ::WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) != 0 &&
        written == bytes.size();
    return ::CloseHandle(file) != 0 && ok;
}

// The file's bytes, or nullopt when it cannot be opened.
std::optional<std::string> ReadBytes(const fs::path& path) {
    const HANDLE file =
        ::CreateFileW(Verbatim(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return std::nullopt;
    std::string bytes;
    char block[4096];
    DWORD count = 0;
    while (::ReadFile(file, block, sizeof block, &count, nullptr) && count != 0) {
        bytes.append(block, count);
    }
    ::CloseHandle(file);
    return bytes;
}

std::string PipeContent(HANDLE reading) {
    std::string bytes;
    char block[4096];
    DWORD count = 0;
    while (::ReadFile(reading, block, sizeof block, &count, nullptr) && count != 0) {
        bytes.append(block, count);
    }
    return bytes;
}

bool IsOpen(HANDLE handle) {
    DWORD flags = 0;
    return ::GetHandleInformation(handle, &flags) != 0;
}

std::optional<std::string> FailureOf(const std::string& input, const std::string& output) {
    return test::FailureOf([&] { ConvertValueFile(input, output, "100"); });
}

// An anonymous pipe; both ends are closed at the end of the test unless the
// test closes one itself.
struct Pipe {
    HANDLE reading = nullptr;
    HANDLE writing = nullptr;
    Pipe() { ::CreatePipe(&reading, &writing, nullptr, 1 << 16); }
    ~Pipe() {
        if (reading) ::CloseHandle(reading);
        if (writing) ::CloseHandle(writing);
    }
    void CloseReading() { ::CloseHandle(std::exchange(reading, nullptr)); }
    void CloseWriting() { ::CloseHandle(std::exchange(writing, nullptr)); }
};

// Puts `handle` in place of a standard stream for the scope.
class StandardHandleSwap {
  public:
    StandardHandleSwap(DWORD stream, HANDLE handle)
        : stream_(stream), previous_(::GetStdHandle(stream)) {
        ::SetStdHandle(stream, handle);
    }
    ~StandardHandleSwap() { ::SetStdHandle(stream_, previous_); }

  private:
    DWORD stream_;
    HANDLE previous_;
};

// Removes a folder and everything in it, however long the names inside:
// the standard library cannot remove folders deeper than MAX_PATH here.
void RemoveTree(const std::wstring& verbatim) {
    WIN32_FIND_DATAW entry;
    const HANDLE find = ::FindFirstFileW((verbatim + L"\\*").c_str(), &entry);
    if (find != INVALID_HANDLE_VALUE) {
        do {
            const std::wstring name = entry.cFileName;
            if (name == L"." || name == L"..") continue;
            const std::wstring child = verbatim + L"\\" + name;
            if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
                RemoveTree(child);
            } else {
                ::SetFileAttributesW(child.c_str(), FILE_ATTRIBUTE_NORMAL);  // read-only ones too
                ::DeleteFileW(child.c_str());
            }
        } while (::FindNextFileW(find, &entry));
        ::FindClose(find);
    }
    ::RemoveDirectoryW(verbatim.c_str());
}

class Win32FileLayer : public test::ScratchFolderTest {
  protected:
    // A test may have made its folder the current one, and may leave names
    // too long for the standard library to remove.
    void TearDown() override {
        ::SetCurrentDirectoryW(fs::temp_directory_path().wstring().c_str());
        RemoveTree(Verbatim(dir_));
        ScratchFolderTest::TearDown();
    }

    FileSystem& files_ = HostFileSystem();
};

TEST_F(Win32FileLayer, RefusedOpensReportTheSystemCodeAndChangeNothing) {
    const fs::path kept = dir_ / "kept.csv";
    const fs::path folder = dir_ / "folder";
    ASSERT_TRUE(WriteBytes(kept, "kept"));
    ASSERT_TRUE(CreateFolder(folder));
    struct Case {
        const char* name;
        std::string path;
        bool forWriting;
        int code;
    };
    // A drive letter that names no drive here.
    std::string missingDrive = "Q:";
    for (char letter = 'Y'; letter >= 'D'; --letter) {
        if ((::GetLogicalDrives() & (1u << (letter - 'A'))) == 0) missingDrive = {letter, ':'};
    }
    const Case cases[] = {
        {"MissingFile", Utf8(dir_ / "missing.asc"), false, 2},          // ERROR_FILE_NOT_FOUND
        {"MissingFolder", Utf8(dir_ / "no" / "values.asc"), false, 3},  // ERROR_PATH_NOT_FOUND
        {"OutputInMissingFolder", Utf8(dir_ / "no" / "prices.csv"), true, 3},
        {"OutputUnderAFile", Utf8(kept / "prices.csv"), true, 3},
        // Not "File not found", which names a missing value file.
        {"OutputOnAMissingDrive", missingDrive + "\\prices.csv", true, 3},
        {"InputOnAMissingDrive", missingDrive + "\\values.asc", false, 3},
        {"FolderAsInput", Utf8(folder), false, 5},  // ERROR_ACCESS_DENIED
        {"FolderAsOutput", Utf8(folder), true, 5},
        {"InvalidUtf8Name", Utf8(dir_) + "\\prices\xff.csv", true, 1113},  // no Unicode form
        {"NulInTheName", Utf8(dir_) + std::string("\\kept.csv\0x", 11), true, 123},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FileHandle file = 0;
        EXPECT_EQ(c.forWriting ? files_.OpenForWriting(c.path, file)
                               : files_.OpenForReading(c.path, file),
                  c.code);
        EXPECT_EQ(ReadBytes(kept), "kept");
        std::size_t entries = 0;
        for ([[maybe_unused]] const auto& entry : fs::directory_iterator(dir_)) ++entries;
        EXPECT_EQ(entries, 2u) << "nothing created";
    }
}

TEST_F(Win32FileLayer, AReadOnlyOutputIsDeniedAndKeepsItsContent) {
    const fs::path input = dir_ / "values.asc";
    const fs::path output = dir_ / "prices.csv";
    ASSERT_TRUE(WriteBytes(input, kRow));
    ASSERT_TRUE(WriteBytes(output, "kept"));
    ASSERT_TRUE(::SetFileAttributesW(Verbatim(output).c_str(), FILE_ATTRIBUTE_READONLY));
    // Windows holds even administrators to the attribute; Wine run by root
    // does not, as root may write any file.
    const HANDLE probe = ::CreateFileW(Verbatim(output).c_str(), GENERIC_WRITE, 0, nullptr,
                                       OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (probe != INVALID_HANDLE_VALUE) {
        ::CloseHandle(probe);
        GTEST_SKIP() << "this host lets a read-only file be written (Wine run by root)";
    }
    FileHandle file = 0;
    EXPECT_EQ(files_.OpenForWriting(Utf8(output), file), 5);  // ERROR_ACCESS_DENIED
    EXPECT_EQ(FailureOf(Utf8(input), Utf8(output)), "File access denied");
    EXPECT_EQ(ReadBytes(output), "kept");
}

// Another program's handle, opened first, against the run's opens.
TEST_F(Win32FileLayer, AFileHeldByAnotherProgramIsSharedAsItsShareModeAllows) {
    const fs::path path = dir_ / "held.asc";
    struct Case {
        const char* name;
        DWORD access;
        DWORD share;
        int reading;  // code of the run's open of the file as its input
        int writing;  // ... and as its output
    };
    constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
    const Case cases[] = {
        {"ReaderLettingOthersRead", GENERIC_READ, FILE_SHARE_READ, 0, 32},
        {"ExclusiveReader", GENERIC_READ, 0, 32, 32},
        // The run forbids writing while it holds a file, so it cannot join a writer.
        {"WriterLettingOthersDoAnything", GENERIC_WRITE, kShareAll, 32, 32},
        {"ReaderLettingOthersDoAnything", GENERIC_READ, kShareAll, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(WriteBytes(path, kRow));
        const HANDLE other = ::CreateFileW(Verbatim(path).c_str(), c.access, c.share, nullptr,
                                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_NE(other, INVALID_HANDLE_VALUE);
        FileHandle file = 0;
        EXPECT_EQ(files_.OpenForReading(Utf8(path), file), c.reading);
        if (c.reading == 0) {
            EXPECT_EQ(files_.Close(file), 0);
        }
        EXPECT_EQ(files_.OpenForWriting(Utf8(path), file), c.writing);
        if (c.writing == 0) {
            EXPECT_EQ(files_.Close(file), 0);
        }
        ::CloseHandle(other);
        if (c.writing != 0) {
            EXPECT_EQ(ReadBytes(path), kRow) << "a refused output keeps its content";
        }
    }
}

// The run's open first, then another program's.
TEST_F(Win32FileLayer, AFileTheRunHoldsLetsOthersReadButNotWrite) {
    const fs::path path = dir_ / "held.asc";
    ASSERT_TRUE(WriteBytes(path, kRow));
    struct Case {
        const char* name;
        bool runWrites;
        DWORD access;
        DWORD share;
        DWORD error;  // of the other program's open, 0 when it succeeds
    };
    constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
    const Case cases[] = {
        {"ReaderOfTheInput", false, GENERIC_READ, kShareAll, 0},
        {"ReaderOfTheInputForbiddingNothingButWriting", false, GENERIC_READ, FILE_SHARE_READ, 0},
        {"WriterOfTheInput", false, GENERIC_WRITE, kShareAll, ERROR_SHARING_VIOLATION},
        {"ReaderOfTheOutput", true, GENERIC_READ, kShareAll, 0},
        {"ReaderOfTheOutputForbiddingWriting", true, GENERIC_READ, FILE_SHARE_READ,
         ERROR_SHARING_VIOLATION},
        {"WriterOfTheOutput", true, GENERIC_WRITE, kShareAll, ERROR_SHARING_VIOLATION},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FileHandle file = 0;
        ASSERT_EQ(c.runWrites ? files_.OpenForWriting(Utf8(path), file)
                              : files_.OpenForReading(Utf8(path), file),
                  0);
        const HANDLE other = ::CreateFileW(Verbatim(path).c_str(), c.access, c.share, nullptr,
                                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        EXPECT_EQ(other == INVALID_HANDLE_VALUE ? ::GetLastError() : 0, c.error);
        if (other != INVALID_HANDLE_VALUE) ::CloseHandle(other);
        EXPECT_EQ(files_.Close(file), 0);
    }
}

TEST_F(Win32FileLayer, NamesOutsideTheAnsiCodePageNameTheirFiles) {
    // Greek and Japanese: no Western or East Asian ANSI code page holds both.
    const fs::path folder = dir_ / L"\u039f\u03bc\u03cc\u03bb\u03bf\u03b3\u03b1";
    const fs::path input = folder / L"\u5024.asc";
    const fs::path output = folder / L"\u50b5\u5238-\u03c4\u03b9\u03bc\u03ad\u03c2.csv";
    ASSERT_TRUE(CreateFolder(folder));
    ASSERT_TRUE(WriteBytes(input, kRow));
    EXPECT_EQ(FailureOf(Utf8(input), Utf8(output)), std::nullopt);
    EXPECT_EQ(ReadBytes(output), kLines);
    std::size_t entries = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(folder)) ++entries;
    EXPECT_EQ(entries, 2u) << "no file under a garbled name";
}

TEST_F(Win32FileLayer, PathsLongerThanMaxPathNameTheirFiles) {
    fs::path folder = dir_;
    for (int i = 0; i < 6; ++i) {
        folder /= std::string(40, static_cast<char>('a' + i));
        ASSERT_TRUE(CreateFolder(folder));
    }
    const fs::path deeper = folder / "deeper";
    ASSERT_TRUE(CreateFolder(deeper));
    ASSERT_TRUE(WriteBytes(folder / "values.asc", kRow));
    const std::string absolute = Utf8(fs::absolute(folder));
    std::string slashed = absolute + "/deeper/../";
    for (char& c : slashed) c = c == '\\' ? '/' : c;
    // The current directory itself must stay below MAX_PATH.
    ASSERT_TRUE(::SetCurrentDirectoryW(fs::absolute(dir_).wstring().c_str()));
    const std::string relative = Utf8(fs::relative(folder, dir_));
    struct Case {
        const char* name;
        std::string folder;
    };
    const Case cases[] = {
        {"Absolute", absolute + "\\"},
        {"SlashesAndDotDot", slashed},
        {"RelativeToTheCurrentDirectory", relative + "\\"},
    };
    ASSERT_GE(absolute.size() + std::string("\\prices.csv").size(),
              static_cast<std::size_t>(MAX_PATH));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ::DeleteFileW(Verbatim(folder / "prices.csv").c_str());
        EXPECT_EQ(FailureOf(c.folder + "values.asc", c.folder + "prices.csv"), std::nullopt);
        EXPECT_EQ(ReadBytes(folder / "prices.csv"), kLines);
    }
}

TEST_F(Win32FileLayer, StandardInputIsReadToTheEndOfItsPipeAndLeftOpen) {
    Pipe pipe;
    DWORD written = 0;
    ASSERT_TRUE(
        ::WriteFile(pipe.writing, kRow.data(), static_cast<DWORD>(kRow.size()), &written, nullptr));
    pipe.CloseWriting();  // the reader then meets a broken pipe, the end of the data
    const fs::path output = dir_ / "prices.csv";
    {
        const StandardHandleSwap swap(STD_INPUT_HANDLE, pipe.reading);
        EXPECT_EQ(FailureOf("", Utf8(output)), std::nullopt);
    }
    EXPECT_EQ(ReadBytes(output), kLines);
    EXPECT_TRUE(IsOpen(pipe.reading));
}

TEST_F(Win32FileLayer, StandardOutputGetsEveryLineAndIsLeftOpen) {
    const fs::path input = dir_ / "values.asc";
    ASSERT_TRUE(WriteBytes(input, kRow));
    Pipe pipe;
    {
        const StandardHandleSwap swap(STD_OUTPUT_HANDLE, pipe.writing);
        EXPECT_EQ(FailureOf(Utf8(input), ""), std::nullopt);
    }
    EXPECT_TRUE(IsOpen(pipe.writing));
    pipe.CloseWriting();
    EXPECT_EQ(PipeContent(pipe.reading), kLines);
}

// A standard stream opened on the other file with every share mode, as a
// shell's redirection may be: refused as two names for one file are.
TEST_F(Win32FileLayer, AStandardStreamThatIsTheOtherFileIsRefusedAndKeepsItsContent) {
    const fs::path file = dir_ / "values.asc";
    ASSERT_TRUE(WriteBytes(file, kRow));
    const HANDLE stream = ::CreateFileW(Verbatim(file).c_str(), GENERIC_READ | GENERIC_WRITE,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                        nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(stream, INVALID_HANDLE_VALUE);
    {
        const StandardHandleSwap swap(STD_INPUT_HANDLE, stream);
        EXPECT_EQ(FailureOf("", Utf8(file)), "I/O error 32");
    }
    EXPECT_EQ(ReadBytes(file), kRow);
    {
        const StandardHandleSwap swap(STD_OUTPUT_HANDLE, stream);
        EXPECT_EQ(FailureOf(Utf8(file), ""), "I/O error 32");
    }
    EXPECT_EQ(ReadBytes(file), kRow);
    ::CloseHandle(stream);
}

TEST_F(Win32FileLayer, AWriteNoOneReadsReportsTheSystemCode) {
    const fs::path input = dir_ / "values.asc";
    ASSERT_TRUE(WriteBytes(input, kRow));
    Pipe pipe;
    pipe.CloseReading();
    const StandardHandleSwap swap(STD_OUTPUT_HANDLE, pipe.writing);
    EXPECT_EQ(FailureOf(Utf8(input), ""), "I/O error 232");  // ERROR_NO_DATA
}

TEST_F(Win32FileLayer, TheNulDeviceIsACharacterDeviceAndARegularFileIsNot) {
    FileHandle file = 0;
    ASSERT_EQ(files_.OpenForWriting("NUL", file), 0);
    EXPECT_TRUE(files_.IsCharacterDevice(file));
    EXPECT_EQ(files_.Write(file, kLines.data(), kLines.size()), 0);
    EXPECT_EQ(files_.Close(file), 0);

    ASSERT_EQ(files_.OpenForWriting(Utf8(dir_ / "prices.csv"), file), 0);
    EXPECT_FALSE(files_.IsCharacterDevice(file));
    EXPECT_EQ(files_.Close(file), 0);
}

}  // namespace
}  // namespace marrowick
