#pragma once

// The host file system in memory, for runs whose every operation is seen and
// any one can be made to fail.

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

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

    std::string input;
    std::size_t readLimit = 1 << 20;  // a pipe may hand out fewer bytes per read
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

}  // namespace marrowick::test
