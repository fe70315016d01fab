#pragma once

// The failures that end a run, and the text a front end shows for them.

#include <cstddef>
#include <exception>
#include <string>
#include <string_view>

namespace marrowick {

// How the bytes of a message read. The fixed texts are ASCII. A text quoted
// from a classic value file is that file's own bytes, which read in the
// system's 8-bit code page as they always have; a text quoted from a Fiscal
// Data export is UTF-8, as the export is.
enum class MessageEncoding { SystemCodePage, Utf8 };

// A failure that ends a conversion run. The message is a byte string and may
// hold any byte (a NUL included), so callers use Message(), not what(), and
// read it by Encoding().
class ConversionFailure : public std::exception {
  public:
    explicit ConversionFailure(std::string message,
                               MessageEncoding encoding = MessageEncoding::SystemCodePage)
        : message_(std::move(message)), encoding_(encoding) {}
    const std::string& Message() const noexcept { return message_; }
    MessageEncoding Encoding() const noexcept { return encoding_; }
    const char* what() const noexcept override { return message_.c_str(); }

  private:
    std::string message_;
    MessageEncoding encoding_;
};

// A file operation failed; Code() is the error code that the check reported.
class FileIoError : public ConversionFailure {
  public:
    explicit FileIoError(int code);
    int Code() const noexcept { return code_; }

  private:
    int code_;
};

// An integer text (base unit or month value) is not valid. The text is
// quoted as it reads: in the system's code page unless told otherwise.
class IntegerTextError : public ConversionFailure {
  public:
    explicit IntegerTextError(std::string_view text,
                              MessageEncoding encoding = MessageEncoding::SystemCodePage);
};

// A value file whose data ends inside a row: cut off while it was written or
// downloaded, so its last value may be a part of one.
class TruncatedFileError : public ConversionFailure {
  public:
    TruncatedFileError()
        : ConversionFailure("The value file ends inside a row; download it again") {}
};

// A row of a value file whose line ends inside one of its fields: a damaged
// file, whose cut value would price as a part of itself. `line` counts the
// file's lines from 1.
class DamagedRowError : public ConversionFailure {
  public:
    explicit DamagedRowError(std::size_t line)
        : ConversionFailure("Line " + std::to_string(line) +
                            " of the value file ends inside a field; download it again") {}
};

// The division by the base unit is impossible (base unit 0).
class PriceArithmeticError : public ConversionFailure {
  public:
    using ConversionFailure::ConversionFailure;
};

// A Fiscal Data export that cannot be converted: a record with a missing or
// malformed field or one that repeats another, an answer that holds only one
// page of the data set or no record at all, or a download that is damaged or
// not such an export. Its message is UTF-8, since it may quote the export's
// own text.
class ExportError : public ConversionFailure {
  public:
    explicit ExportError(std::string message)
        : ConversionFailure(std::move(message), MessageEncoding::Utf8) {}
};

// The message of a file failure code: the fixed texts of codes 2, 3, 4, 5,
// 100, 101 and 106, and "I/O error N" for every other code.
std::string FileIoMessage(int code);

// The text a failure display shows: a "." is appended when the message is not
// empty and its last byte has a code above that of "."; then every control
// character is written out as \xNN (C0 controls and DEL, and in UTF-8 text the
// C1 controls and the bidirectional controls as \uNNNN), so that a text
// quoted from a file or a server can neither drive a terminal, nor vanish
// from a message box, nor reorder the words around it. Shared by every
// front end.
std::string FailureDisplayText(std::string_view message, MessageEncoding encoding);

}  // namespace marrowick
