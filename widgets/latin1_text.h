#pragma once

#include <QString>

#include <string>
#include <string_view>

namespace tarvello {

// The grids hold one byte per character: the page text and cell rules work
// on Latin-1 byte strings, the widgets on QString.
inline QString latin1_text(std::string_view text) {
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

inline std::string latin1_bytes(const QString& text) {
    return text.toLatin1().toStdString();
}

} // namespace tarvello
