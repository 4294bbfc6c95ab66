#pragma once

#include <QtCore/QString>
#include <QtCore/QStringView>
#include <optional>

// The Material icon font shipped in assets/fonts, looked up by glyph name ("wb_sunny").
// The font has only the filled style: a name ending in "_outlined", "_rounded" or "_sharp" that
// it lacks falls back to the plain glyph of the same name.
namespace MaterialIcons {
// Registers the font on first use (a GUI application must exist) and gives its family name.
QString fontFamily();
std::optional<char32_t> codepoint(QStringView glyphName);
// The glyph as text for a Text item in fontFamily(); empty for an unknown name.
QString glyph(QStringView glyphName);
}  // namespace MaterialIcons
