#pragma once

// The host file system in memory, for runs whose every operation is seen and
// any one can be made to fail.

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "conversion/ByteSource.h"
#include "conversion/FileLayer.h"

namespace marrowick::test {

// An in-memory stand-in for the host: one input and one output file, a log of
// every operation, and a fault that makes one chosen operation fail.
class MemoryFileSystem final : public FileSystem {
  public:
    enum class Op { OpenInput, OpenOutput, Read, Write, CloseInput, CloseOutput };

    struct Fault {
        std::size_t operationIndex;  // counted over all operations, from 0
        int code;
    };

    // More than any block a reader asks for.
    static constexpr std::size_t kNoReadLimit = std::size_t{1} << 20;

    std::string input;
    std::size_t readLimit = kNoReadLimit;  // a pipe may hand out fewer bytes per read
    bool characterDevice = false;
    std::optional<Fault> fault;

    std::string output;               // the bytes the host accepted
    std::vector<Op> log;              // every operation, in order, failed ones included
    std::vector<std::string> writes;  // the bytes of each successful write
    int openFiles = 0;

    int OpenForReading(const std::string&, FileHandle& file) override {
        if (const int code = Perform(Op::OpenInput)) return code;
        ++openFiles;
        position_ = 0;
        file = kInput;
        return 0;
    }
    int OpenForWriting(const std::string&, FileHandle& file) override {
        if (const int code = Perform(Op::OpenOutput)) return code;
        ++openFiles;
        output.clear();
        file = kOutput;
        return 0;
    }
    int Read(FileHandle, char* buffer, std::size_t capacity, std::size_t& count) override {
        count = 0;
        if (const int code = Perform(Op::Read)) return code;
        count = std::min({capacity, readLimit, input.size() - position_});
        std::memcpy(buffer, input.data() + position_, count);
        position_ += count;
        return 0;
    }
    int Write(FileHandle, const char* bytes, std::size_t count) override {
        if (const int code = Perform(Op::Write)) return code;
        writes.emplace_back(bytes, count);
        output.append(bytes, count);
        return 0;
    }
    int Close(FileHandle file) override {
        const int code = Perform(file == kInput ? Op::CloseInput : Op::CloseOutput);
        --openFiles;  // released even when the host reports a failure
        return code;
    }
    bool IsCharacterDevice(FileHandle) override { return characterDevice; }

    // The bytes the host had accepted before the operation at `index`.
    std::string AcceptedBefore(std::size_t index) const {
        std::string accepted;
        std::size_t write = 0;
        for (std::size_t i = 0; i < index && i < log.size(); ++i) {
            if (log[i] == Op::Write) accepted += writes[write++];
        }
        return accepted;
    }

  private:
    static constexpr FileHandle kInput = 1;
    static constexpr FileHandle kOutput = 2;

    int Perform(Op op) {
        const std::size_t index = log.size();
        log.push_back(op);
        return fault && fault->operationIndex == index ? fault->code : 0;
    }

    std::size_t position_ = 0;
};

// The input of a MemoryFileSource: its bytes, how many of them one read
// hands out at most, and the operation made to fail.
struct MemoryInput {
    std::string bytes;
    std::size_t readLimit = MemoryFileSystem::kNoReadLimit;
    std::optional<MemoryFileSystem::Fault> fault = std::nullopt;
};

// A memory file opened as a run opens its input and read as a run reads it,
// through a FileByteSource: the byte source of a reader under test, whose
// host logs every operation (operation 0 is the open).
class MemoryFileSource final : public ByteSource {
  public:
    explicit MemoryFileSource(MemoryInput input)
        : handle_(Open(files, std::move(input))), source_(files, handle_) {}
    MemoryFileSource(const MemoryFileSource&) = delete;
    MemoryFileSource& operator=(const MemoryFileSource&) = delete;

    int Read(char* buffer, std::size_t capacity, std::size_t& count) override {
        return source_.Read(buffer, capacity, count);
    }

    MemoryFileSystem files;

  private:
    static FileHandle Open(MemoryFileSystem& host, MemoryInput input) {
        host.input = std::move(input.bytes);
        host.readLimit = input.readLimit;
        host.fault = input.fault;
        FileHandle handle = 0;
        host.OpenForReading("", handle);
        return handle;
    }

    FileHandle handle_;
    FileByteSource source_;
};

}  // namespace marrowick::test
