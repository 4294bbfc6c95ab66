#pragma once

#include <QtCore/QList>
#include <QtCore/QPair>
#include <QtCore/QString>
#include <QtGui/QColor>
#include <cstdint>
#include <optional>

// The soft background colours of lists and todos. A value behaves like an enumeration
// (TodoBackgroundColorId::sage) and is stored as its name.
//
// Colour texts in records: a list stores a colour word, "#" and hexadecimal digits, or none; a
// todo may also store an importance variant "0".."5" (5 the highest), drawn as a shade of its
// list's colour.
class TodoBackgroundColorId {
public:
    enum Value : std::uint8_t {
        none,
        sage,
        mint,
        aqua,
        mist,
        sky,
        dusk,
        periwinkle,
        wisteria,
        lavender,
        lilac,
        mauve,
        sakura,
        rose,
        peony,
        coral,
        peach,
        wheat,
        clay,
        blush,
    };
    static constexpr int kCount = 20;
    static constexpr int kVariantCount = 6;

    constexpr TodoBackgroundColorId(Value v = none) : m_value(v) {}
    constexpr operator Value() const { return m_value; }

    QString storedWord() const;
    // The colour of the value, adapted for dark surfaces when asked; none for `none`.
    std::optional<QColor> resolvedColor(bool dark = false) const;

    // None or "" give `none`; the legacy words "lemon" and "cream" read as peach and blush;
    // otherwise the value whose word equals the text exactly, else `none`.
    static TodoBackgroundColorId fromStorage(const std::optional<QString> &text);
    // A colour word, or "#" and hexadecimal digits read as RGB (higher bits dropped, so an alpha
    // part is ignored); anything else (a variant index too) gives none.
    static std::optional<QColor> colorForId(const std::optional<QString> &text, bool dark = false);
    static QColor adaptForDarkSurface(const QColor &colour);
    // "0".."5" give 0..5; anything else none.
    static std::optional<int> variantIndexOf(const std::optional<QString> &text);
    // Throws ArgumentError for an index outside 0..5.
    static QColor variantColor(const QColor &base, int index, bool dark = false);
    // Six (colour, id) pairs for the ids "0".."5", in order.
    static QList<QPair<QColor, QString>> macaronVariants(const QColor &base, bool dark = false);
    // A todo's colour: its own colour word or hex text, else the variant of its list's base colour.
    static std::optional<QColor> todoColorFor(const std::optional<QString> &text, const QColor &base,
                                              bool dark = false);
    // The twenty values in order: the list editor's colour choices.
    static QList<TodoBackgroundColorId> optionsFor();

private:
    Value m_value;
};
