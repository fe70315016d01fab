// The host file layer: locks, bytes, and a file put in the place of another.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "conversion/Failures.h"
#include "conversion/FileLayer.h"
#include "conversion/ReplacementFile.h"
#include "tests/support/Files.h"
#include "tests/support/ScratchFolder.h"

namespace marrowick {
namespace {

namespace fs = std::filesystem;

class HostFileSystem : public test::ScratchFolderTest {};

// Share modes: what one open of a file lets a second open do.
TEST_F(HostFileSystem, AFileBeingWrittenCanBeNeitherReadNorWrittenAgain) {
    const fs::path path = dir_ / "share-modes.txt";
    test::WriteFile(path, "content");
    FileSystem& files = marrowick::HostFileSystem();

    FileHandle reading = 0;
    ASSERT_EQ(files.OpenForReading(path.string(), reading), 0);
    FileHandle second = 0;
    EXPECT_EQ(files.OpenForReading(path.string(), second), 0) << "readers share the file";
    EXPECT_EQ(files.Close(second), 0);
    FileHandle writing = 0;
    EXPECT_EQ(files.OpenForWriting(path.string(), writing), 32);
    EXPECT_EQ(files.Close(reading), 0);

    ASSERT_EQ(files.OpenForWriting(path.string(), writing), 0);
    EXPECT_EQ(files.OpenForReading(path.string(), second), 32);
    EXPECT_EQ(files.OpenForWriting(path.string(), second), 32);
    EXPECT_EQ(files.Close(writing), 0);
}

TEST_F(HostFileSystem, ReadsAndWritesBytesUnchanged) {
    const fs::path path = dir_ / "bytes.bin";
    std::string bytes;
    for (int i = 0; i < 256; ++i) bytes += static_cast<char>(i);
    FileSystem& files = marrowick::HostFileSystem();
    FileHandle file = 0;
    ASSERT_EQ(files.OpenForWriting(path.string(), file), 0);
    EXPECT_FALSE(files.IsCharacterDevice(file));
    EXPECT_EQ(files.Write(file, bytes.data(), bytes.size()), 0);
    EXPECT_EQ(files.Close(file), 0);

    ASSERT_EQ(files.OpenForReading(path.string(), file), 0);
    std::string read;
    char block[128];
    std::size_t count = 0;
    while (files.Read(file, block, sizeof block, count) == 0 && count != 0)
        read.append(block, count);
    EXPECT_EQ(files.Close(file), 0);
    EXPECT_EQ(read, bytes);
}

// A replacement is written beside its file, which keeps its content until
// the replacement is put in place whole; one that is given up leaves nothing.
TEST_F(HostFileSystem, AReplacementTakesThePlaceOfItsFileOnlyWhenPutThere) {
    const fs::path path = dir_ / "prices.csv";
    const auto write = [](ReplacementFile& file, const std::string& bytes) {
        FileSystem& files = marrowick::HostFileSystem();
        const FileHandle handle = file.TakeHandle();
        EXPECT_EQ(files.Write(handle, bytes.data(), bytes.size()), 0);
        EXPECT_EQ(files.Close(handle), 0);
    };
    const auto names = [&] {
        std::vector<std::string> found;
        for (const auto& entry : fs::directory_iterator(dir_)) {
            found.push_back(entry.path().filename().string());
        }
        return found;
    };
    test::WriteFile(path, "old");
    {
        ReplacementFile file(path.string());
        write(file, "given up");
        EXPECT_EQ(names().size(), 2u);  // the file and its replacement beside it
    }
    EXPECT_EQ(test::ReadFile(path), "old");
    EXPECT_EQ(names(), std::vector<std::string>{"prices.csv"});
    {
        ReplacementFile file(path.string());
        write(file, "new");
        EXPECT_EQ(test::ReadFile(path), "old");
        file.PutInPlace();
    }
    EXPECT_EQ(test::ReadFile(path), "new");
    EXPECT_EQ(names(), std::vector<std::string>{"prices.csv"});
    // A file not there yet is made so.
    {
        ReplacementFile file((dir_ / "new.csv").string());
        file.PutInPlace();
    }
    EXPECT_TRUE(fs::is_regular_file(dir_ / "new.csv"));
    EXPECT_THROW(ReplacementFile((dir_ / "missing" / "prices.csv").string()), FileIoError);
}

// Standard output, a folder and a device are never put in place of.
TEST_F(HostFileSystem, OnlyRegularFilesAreReplaced) {
    test::WriteFile(dir_ / "prices.csv", "old");
    EXPECT_TRUE(IsReplaceable((dir_ / "prices.csv").string()));
    EXPECT_TRUE(IsReplaceable((dir_ / "none.csv").string()));
    EXPECT_FALSE(IsReplaceable(""));
    EXPECT_FALSE(IsReplaceable(dir_.string()));
#ifdef _WIN32
    EXPECT_FALSE(IsReplaceable("NUL"));
#else
    EXPECT_FALSE(IsReplaceable("/dev/null"));
#endif
}

#ifdef __linux__
// A full disk is told from other failures, so that a message can say so.
TEST_F(HostFileSystem, AFullDiskIsToldApart) {
    try {
        WriteWholeFile("/dev/full", "bytes");
        FAIL() << "a write to /dev/full succeeded";
    } catch (const FileIoError& failure) {
        EXPECT_TRUE(IsDiskFull(failure.Code())) << failure.Message();
    }
    EXPECT_FALSE(IsDiskFull(5));
    EXPECT_FALSE(IsDiskFull(2));
}
#endif

}  // namespace
}  // namespace marrowick
