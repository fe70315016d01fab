// The host file layer on POSIX: locks and bytes.
#include <gtest/gtest.h>

#include <filesystem>

#include "conversion/FileLayer.h"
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

}  // namespace
}  // namespace marrowick
