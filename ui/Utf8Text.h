#pragma once

// Text the plain C++ parts give, always UTF-8, as the window shows it.

#include <QString>
#include <string>

namespace marrowick {

inline QString Utf8Text(const std::string& text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace marrowick
