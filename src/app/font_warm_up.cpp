#include "app/font_warm_up.h"

#include <QtCore/QThread>
#include <QtGui/QFont>
#include <QtGui/QFontDatabase>
#include <QtGui/QTextLayout>

namespace {

// The sizes and weights of the theme's text styles (body, labels, titles, the app bar).
struct Style {
    int pixelSize;
    QFont::Weight weight;
};
constexpr Style kStyles[] = {{12, QFont::Normal}, {13, QFont::DemiBold}, {14, QFont::Normal}, {14, QFont::Medium},
                             {16, QFont::Normal}, {16, QFont::DemiBold}, {20, QFont::DemiBold}};

}  // namespace

QStringList FontWarmUp::sampleTexts() {
    return {QStringLiteral("My Lists Today Important Planned Search 0123456789 / % · …"),
            QStringLiteral("我的清单今天重要计划已完成待办事项搜索设置新建列表其他收件箱执行任务记录"),
            QStringLiteral("（）：，。、「」《》？！")};
}

void FontWarmUp::warm(const QStringList &families) {
    // Reads fontconfig's configuration and every family once for the process.
    QFontDatabase::families();
    for (const Style &style : kStyles) {
        QFont font;
        if (!families.isEmpty()) font.setFamilies(families);
        font.setPixelSize(style.pixelSize);
        font.setWeight(style.weight);
        for (const QString &text : sampleTexts()) {
            QTextLayout layout(text, font);
            layout.beginLayout();
            while (layout.createLine().isValid()) {
            }
            layout.endLayout();
        }
    }
}

FontWarmUp::FontWarmUp(QStringList families)
    : m_thread(QThread::create([families = std::move(families)] { warm(families); })) {
    m_thread->setObjectName(QStringLiteral("font warm-up"));
    m_thread->start();
}

FontWarmUp::~FontWarmUp() { m_thread->wait(); }
