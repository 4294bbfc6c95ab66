#pragma once

#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <optional>

// Every foreground the screens draw against what it is drawn on, read from the QML files
// themselves, so that the contrast table holds each pair a screen adds without anyone listing it.
//
// A foreground is the colour of a text or an icon (a Text, Label or text field, or a type made
// from one, such as MaterialIcon; its type's own colour when the use sets none), or a binding
// that hands a colour to one (iconColor, textColor, ...). What it is drawn on is the nearest
// painted surface beneath it in its file: an enclosing Rectangle (or a type made from one) with a
// colour, an enclosing control's `background`, or an earlier sibling that fills the same parent.
// A foreground with nothing beneath it in its file is drawn on whatever surface its user puts it on.
//
// Colours are read as the palette's roles (`AppTheme.mutedInk`, and a palette preview's
// `option.mutedInk` alike), "#rrggbb" literals, `Qt.rgba(X.r, X.g, X.b, a)` and `Qt.alpha(X, a)`;
// a choice (`c ? A : B`) gives each of its colours, paired branch by branch with a background
// chosen on the same condition. A colour made readable by rule (`AppTheme.readableOn(...)`) is
// left out: it reads by construction against the background it names.
namespace qml_colour_pairs {

// One colour as written: a role of the palette or a fixed colour, with its alpha.
struct ColourSpec {
    QString role;     // "mutedInk"; empty for a fixed colour
    QString fixed;    // "#263238"
    double alpha = 1.0;
    QString text() const;
    friend bool operator==(const ColourSpec &, const ColourSpec &) = default;
};

struct Pair {
    QString file;  // relative to the folder searched
    int line = 0;
    QString what;  // "Text color", "MaterialIcon color", "iconColor", ...
    ColourSpec foreground;
    std::optional<ColourSpec> background;  // none: the surface its user puts it on
    double minRatio = 4.5;                 // text 4.5, icons and rings 3
    QString text() const;
};

// The palette's colour roles as AppTheme names them.
const QStringList &colourRoles();

// The pairs of every .qml file under `folder`.
QList<Pair> pairsUnder(const QString &folder);
// The pairs of one file's text; `types` maps other files' type names to their text (for the
// colours and kinds of the types a file uses).
QList<Pair> pairsOf(const QString &file, const QString &text, const QHash<QString, QString> &types = {});

}  // namespace qml_colour_pairs
