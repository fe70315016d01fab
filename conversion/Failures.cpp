// The failures that end a run, and their messages.
#include "conversion/Failures.h"

#include "conversion/FileLayer.h"

namespace marrowick {

FileIoError::FileIoError(int code)
    : ConversionFailure(FileIoMessage(code)), code_(HostNumber(code)) {}

namespace {

std::string IntegerTextMessage(std::string_view text) {
    std::string message = "'";
    message.append(text);
    message.append("' is not a valid integer value");
    return message;
}

}  // namespace

IntegerTextError::IntegerTextError(std::string_view text)
    : ConversionFailure(IntegerTextMessage(text)) {}

std::string FileIoMessage(int code) {
    if (code >= kUnmappedHostError) return "I/O error " + std::to_string(HostNumber(code));
    switch (code) {
        case 2:
            return "File not found";
        case 3:
            return "Invalid filename";
        case 4:
            return "Too many open files";
        case 5:
            return "File access denied";
        case 100:
            return "Read beyond end of file";
        case 101:
            return "Disk full";
        case 106:
            return "Invalid numeric input";
        default:
            return "I/O error " + std::to_string(code);
    }
}

std::string FailureDisplayText(std::string_view message) {
    std::string text(message);
    // Compared as unsigned bytes: bytes above 127 count as codes above ".".
    if (!text.empty() && static_cast<unsigned char>(text.back()) > '.') text += '.';
    return text;
}

}  // namespace marrowick
