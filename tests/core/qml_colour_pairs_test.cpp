#include "core/app_palette.h"
#include "core/app_theme.h"
#include "support/palette_samples.h"
#include "support/qml_colour_pairs.h"

#include <QtCore/QMap>
#include <QtCore/QSet>
#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace qml_colour_pairs_test {
namespace {

using qml_colour_pairs::ColourSpec;
using qml_colour_pairs::Pair;

QStringList textsOf(const QList<Pair> &pairs) {
    QStringList out;
    for (const Pair &p : pairs) out.append(p.text() + (p.minRatio < 4.5 ? u" (3:1)"_s : QString()));
    return out;
}

// A colour as AppTheme hands it to the screens now.
AppColor shown(const ColourSpec &spec) {
    const QColor base = spec.role.isEmpty() ? QColor(spec.fixed)
                                            : AppTheme::instance()->property(spec.role.toLatin1()).value<QColor>();
    const AppColor colour = AppColor::fromQColor(base);
    return colour.withAlpha(colour.a * spec.alpha);
}

}  // namespace

// What the finder reads from a file: each foreground with the surface beneath it, through
// enclosing items, controls' backgrounds and filling siblings, a type's own colour, a choice made
// on one condition, and a palette preview's roles; what reads by rule or sits on nothing of the file
// is told apart.
TEST(QmlColourPairs, FindsEachForegroundAndWhatItIsDrawnOn) {
    const QHash<QString, QString> types = {
        {u"MaterialIcon"_s, u"import QtQuick\nText { property string name\n font.family: AppTheme.iconFontFamily\n color: AppTheme.accent }"_s},
        {u"Card"_s, u"Rectangle { color: AppTheme.cardColor }"_s},
        {u"IconButton"_s, u"Item { property color iconColor }"_s},
    };
    const struct Case {
        const char *name;
        QString qml;
        QStringList pairs;
    } cases[] = {
        {"a text dimmed on an enclosing surface, and an inline component's text on its user's",
         uR"(Rectangle {
    component Count: Item { Text { color: AppTheme.pageBackground } }
    color: AppTheme.highlight
    ColumnLayout {
        Text { text: "a"; color: AppTheme.pageBackground
               opacity: 0.9 }
    }
})"_s,
         {u"t.qml:2 Text color: pageBackground on its user's surface"_s,
          u"t.qml:5 Text color: pageBackground at 0.9 on highlight"_s}},
        {"an icon's own colour, and a colour handed to a button", uR"(Card {
    MaterialIcon { name: "flag" }
    Rectangle {
        color: "transparent"
        IconButton { iconColor: AppTheme.onHighlight }
    }
})"_s,
         {u"t.qml:2 MaterialIcon color: accent on cardColor (3:1)"_s,
          u"t.qml:5 iconColor: onHighlight on cardColor (3:1)"_s}},
        {"a control's background, a filling sibling and a choice on one condition", uR"(Item {
    Button {
        background: Rectangle { color: on ? AppTheme.highlight : AppTheme.cardBackground }
        contentItem: Label { color: on
                             ? AppTheme.onHighlight
                             : AppTheme.ink }
    }
    Item {
        Rectangle { anchors.fill: parent; color: "#263238" }
        Text { color: Qt.rgba(AppTheme.ink.r, AppTheme.ink.g, AppTheme.ink.b, 0.5) }
    }
})"_s,
         {u"t.qml:4 Label color: ink on cardBackground"_s, u"t.qml:4 Label color: onHighlight on highlight"_s,
          u"t.qml:10 Text color: ink at 0.5 on #263238"_s}},
        {"colours named by the file's properties", uR"(Rectangle {
    id: card
    property color tone: AppTheme.pageBackground
    readonly property color onAccent: AppTheme.readableOn(AppTheme.onHighlight, AppTheme.accent, 3)
    color: AppTheme.highlight
    Text { color: card.tone }
    MaterialIcon { color: card.onAccent }
})"_s,
         {u"t.qml:6 Text color: pageBackground on highlight"_s}},
        {"a preview's roles; what reads by rule, a todo's own colour and a popup's page left out", uR"(Item {
    component Option: Rectangle {
        required property color pageBackground
        required property color mutedInk
        color: pageBackground
        Text { color: option.mutedInk }
    }
    Rectangle {
        color: AppTheme.sheetBackground
        Text { color: AppTheme.readableOn(AppTheme.mutedInk, parent.color, 4.5) }
        Rectangle { color: card.todoColour; Text { color: AppTheme.ink } }
        Menu { MenuItem { contentItem: Text { color: AppTheme.onMenuHighlight } } }
    }
})"_s,
         {u"t.qml:6 Text color: mutedInk on pageBackground"_s,
          u"t.qml:12 Text color: onMenuHighlight on its user's surface"_s}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(textsOf(qml_colour_pairs::pairsOf(u"t.qml"_s, c.qml, types)).join(u'\n').toStdString(),
                  c.pairs.join(u'\n').toStdString());
    }
}

// Every foreground the screens draw reads on what it is drawn on, in all ten schemes and in custom
// palettes, in the colours AppTheme hands out: text at 4.5:1, icons, strokes and rings at 3:1. A
// foreground that sits on no surface of its own file reads on every surface a user may put it on.
TEST(QmlColourPairs, EveryPairTheScreensDrawReadsInEverySchemeAndCustomPalette) {
    const QList<Pair> pairs = qml_colour_pairs::pairsUnder(QStringLiteral(QUILLMERE_SOURCE_DIR "/src"));
    // The finder reads the screens: the supervisor's home card paints the page colour on the highlight.
    ASSERT_GT(pairs.size(), 300);
    ASSERT_TRUE(std::any_of(pairs.cbegin(), pairs.cend(), [](const Pair &p) {
        return p.file.endsWith(u"HomeTobbinCard.qml"_s) && p.background && p.background->role == u"highlight"_s;
    }));
    // Each faint pair once, with the palettes it is faint in and its faintest ratio.
    QMap<QString, QStringList> faint;
    QHash<QString, double> faintest;
    for (const auto &[name, palette] : palette_samples::everyPalette()) {
        // A page of mid-grey leaves no ink that reads at 4.5:1 both on the page and on a faint tint
        // of the ink or the accent laid over it (black reads on one, white on the other): the
        // palette's own table holds that palette on its plain surfaces.
        if (name == "custom mid-grey everything") continue;
        AppTheme::instance()->setPalette(palette, false);
        const AppColor page = AppColor::fromQColor(AppTheme::instance()->pageBackground());
        QList<AppColor> userSurfaces;
        for (const AppColor &surface : AppShownPalette::textSurfaces(AppTheme::instance()->shown().palette))
            userSurfaces.append(surface);
        for (const Pair &pair : pairs) {
            const QList<AppColor> beneath =
                pair.background ? QList<AppColor>{shown(*pair.background).over(page)} : userSurfaces;
            for (const AppColor &surface : beneath) {
                const double ratio = contrastRatio(shown(pair.foreground).over(surface), surface);
                if (ratio >= pair.minRatio - 1e-9) continue;
                const QString key = pair.text() + QStringLiteral(" (needs %1:1)").arg(pair.minRatio);
                if (!faint[key].contains(QString::fromStdString(name))) faint[key].append(QString::fromStdString(name));
                faintest[key] = std::min(faintest.value(key, 21.0), ratio);
            }
        }
    }
    QStringList lines;
    for (auto it = faint.cbegin(); it != faint.cend(); ++it)
        lines.append(QStringLiteral("%1, down to %2:1 in %3").arg(it.key()).arg(faintest.value(it.key()), 0, 'f', 2).arg(it.value().join(u", "_s)));
    EXPECT_TRUE(lines.isEmpty()) << lines.size() << " pairs read too faintly:\n" << lines.join(u'\n').toStdString();
}

}  // namespace qml_colour_pairs_test
