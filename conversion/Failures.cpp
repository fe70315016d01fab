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

IntegerTextError::IntegerTextError(std::string_view text, MessageEncoding encoding)
    : ConversionFailure(IntegerTextMessage(text), encoding) {}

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

namespace {

// The second and third bytes of a UTF-8 sequence that begins with E2 and
// encodes one of the bidirectional embedding, override or isolate controls.
bool IsDirectionControl(unsigned char second, unsigned char third) {
    return (second == 0x80 && third >= 0xAA && third <= 0xAE) ||
           (second == 0x81 && third >= 0xA6 && third <= 0xA9);
}

}  // namespace

std::string FailureDisplayText(std::string_view message, MessageEncoding encoding) {
    constexpr char kHex[] = "0123456789abcdef";
    std::string text;
    text.reserve(message.size() + 1);
    for (std::size_t i = 0; i < message.size(); ++i) {
        const auto byte = static_cast<unsigned char>(message[i]);
        if (byte < 0x20 || byte == 0x7F) {
            text += "\\x";
            text += kHex[byte >> 4];
            text += kHex[byte & 15];
        } else if (encoding == MessageEncoding::Utf8 && byte == 0xC2 && i + 1 < message.size() &&
                   static_cast<unsigned char>(message[i + 1]) < 0xA0 &&
                   static_cast<unsigned char>(message[i + 1]) >= 0x80) {
            // U+0080 to U+009F: the C1 controls, which some terminals obey.
            const auto code = static_cast<unsigned char>(message[++i]);
            text += "\\u00";
            text += kHex[code >> 4];
            text += kHex[code & 15];
        } else if (encoding == MessageEncoding::Utf8 && byte == 0xE2 && i + 2 < message.size() &&
                   IsDirectionControl(static_cast<unsigned char>(message[i + 1]),
                                      static_cast<unsigned char>(message[i + 2]))) {
            // U+202A to U+202E and U+2066 to U+2069: they reorder the text
            // around them, so that a quote could read as something else.
            const unsigned code = 0x2000u |
                                  (static_cast<unsigned char>(message[i + 1]) & 0x3Fu) << 6 |
                                  (static_cast<unsigned char>(message[i + 2]) & 0x3Fu);
            i += 2;
            text += "\\u";
            for (const int shift : {12, 8, 4, 0}) text += kHex[(code >> shift) & 15];
        } else {
            text += message[i];
        }
    }
    // Compared as unsigned bytes: bytes above 127 count as codes above ".".
    if (!message.empty() && static_cast<unsigned char>(message.back()) > '.') text += '.';
    return text;
}

}  // namespace marrowick
