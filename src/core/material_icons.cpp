#include "core/material_icons.h"

#include <QtCore/QFile>
#include <QtCore/QHash>
#include <QtCore/QResource>
#include <QtGui/QFontDatabase>

namespace {
const QString kFontResource = QStringLiteral(":/Quillmere/assets/fonts/MaterialIcons-Regular.ttf");
const QString kCodepointsResource = QStringLiteral(":/Quillmere/assets/fonts/MaterialIcons-Regular.codepoints");
// Debian's copy, for a build whose resources lack the font.
const QString kSystemFont =
    QStringLiteral("/usr/share/fonts/truetype/material-design-icons-iconfont/MaterialIcons-Regular.ttf");
const QString kDefaultFamily = QStringLiteral("Material Icons");

const QHash<QString, char32_t> &codepoints() {
    static const QHash<QString, char32_t> table = [] {
        QHash<QString, char32_t> out;
        QFile file(kCodepointsResource);
        if (!file.open(QIODevice::ReadOnly)) return out;
        const QList<QByteArray> lines = file.readAll().split('\n');
        out.reserve(lines.size());
        for (const QByteArray &line : lines) {
            const qsizetype space = line.indexOf(' ');
            if (space <= 0) continue;
            bool ok = false;
            const uint value = line.mid(space + 1).trimmed().toUInt(&ok, 16);
            if (ok) out.insert(QString::fromLatin1(line.left(space)), static_cast<char32_t>(value));
        }
        return out;
    }();
    return table;
}
}  // namespace

namespace MaterialIcons {

QString fontFamily() {
    static const QString family = [] {
        // A font from a file in the resources is read into a copy, once by the font database and
        // again by each thread that draws with it. The resource's own bytes, handed over as they
        // lie in the binary, are read in place by every thread; rcc stores a font uncompressed, as
        // it hardly compresses.
        int id = -1;
        const QResource resource(kFontResource);
        if (resource.isValid() && resource.compressionAlgorithm() == QResource::NoCompression) {
            id = QFontDatabase::addApplicationFontFromData(
                QByteArray::fromRawData(reinterpret_cast<const char *>(resource.data()), resource.size()));
        }
        if (id < 0) id = QFontDatabase::addApplicationFont(kFontResource);
        if (id < 0) id = QFontDatabase::addApplicationFont(kSystemFont);
        if (id < 0) return kDefaultFamily;  // perhaps installed system-wide under its own name
        const QStringList families = QFontDatabase::applicationFontFamilies(id);
        return families.isEmpty() ? kDefaultFamily : families.first();
    }();
    return family;
}

std::optional<char32_t> codepoint(QStringView glyphName) {
    const auto &table = codepoints();
    const auto it = table.constFind(glyphName.toString());
    if (it != table.constEnd()) return *it;
    for (const QLatin1String suffix :
         {QLatin1String("_outlined"), QLatin1String("_rounded"), QLatin1String("_sharp")}) {
        if (glyphName.endsWith(suffix)) {
            const auto plain = table.constFind(glyphName.chopped(suffix.size()).toString());
            if (plain != table.constEnd()) return *plain;
        }
    }
    return std::nullopt;
}

QString glyph(QStringView glyphName) {
    const auto cp = codepoint(glyphName);
    if (!cp) return {};
    const char32_t c = *cp;
    return QString::fromUcs4(&c, 1);
}

}  // namespace MaterialIcons
