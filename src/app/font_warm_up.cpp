#include "app/font_warm_up.h"

#include <QtCore/QThread>
#include <QtGui/QFont>
#include <QtGui/QFontDatabase>
#include <QtGui/QTextLayout>

QStringList FontWarmUp::sampleTexts() {
    return {QStringLiteral("My Lists Today Important Planned Search 0123456789 / % · …"),
            QStringLiteral("我的清单今天重要计划已完成待办事项搜索设置新建列表其他收件箱执行任务记录"),
            QStringLiteral("（）：，。、「」《》？！")};
}

void FontWarmUp::warm(const AppFontSpec &spec) {
    // Reads fontconfig's configuration and every family once for the process, and finds the Han
    // face the theme names from then on.
    QFontDatabase::families();
    const QStringList families = AppTypography::fontFamilies(spec);
    // One size and weight does: the fallback lists are kept per family and script, and the font
    // engines a layout loads are this thread's own, of no use to the threads that draw.
    QFont font;
    if (!families.isEmpty()) font.setFamilies(families);
    font.setPixelSize(14);
    for (const QString &text : sampleTexts()) {
        QTextLayout layout(text, font);
        layout.beginLayout();
        while (layout.createLine().isValid()) {
        }
        layout.endLayout();
    }
}

FontWarmUp::FontWarmUp(AppFontSpec spec)
    : m_thread(QThread::create([spec = std::move(spec)] { warm(spec); })) {
    m_thread->setObjectName(QStringLiteral("font warm-up"));
    m_thread->start();
}

FontWarmUp::~FontWarmUp() { m_thread->wait(); }
