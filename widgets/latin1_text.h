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

// A QString's UTF-16 code units as the editor's parsers take them; valid
// while `text` lives and is not changed.
inline std::u16string_view utf16_view(const QString& text) {
    return {reinterpret_cast<const char16_t*>(text.utf16()), static_cast<std::size_t>(text.size())};
}

inline std::string latin1_bytes(const QString& text) {
    return text.toLatin1().toStdString();
}

} // namespace tarvello
