#include "app/font_warm_up.h"

#include "core/app_theme.h"
#include "core/material_icons.h"

#include <QtCore/QThread>
#include <QtCore/QTimer>
#include <QtGui/QFontMetricsF>
#include <QtGui/QGuiApplication>
#include <QtGui/QFont>
#include <QtGui/QFontDatabase>
#include <QtGui/QTextLayout>
#include <utility>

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

QList<UiFontEngineWarmUp::Request> UiFontEngineWarmUp::firstScreenFonts(bool chinese) {
    QList<Request> requests;
    const AppTheme *theme = AppTheme::instance();
    for (const int pixels : {14, 12, 11}) requests.append({theme->font(pixels), chinese || pixels == 14});
    for (const int pixels : {16, 14, 13}) requests.append({theme->font(pixels, QFont::Bold), chinese});
    // As an icon asks for it: the application font with the icon family and a pixel size.
    QFont icons = QGuiApplication::font();
    icons.setFamily(MaterialIcons::fontFamily());
    for (const int pixels : {24, 20, 18, 22, 40}) {
        icons.setPixelSize(pixels);
        requests.append({icons, false});
    }
    return requests;
}

void UiFontEngineWarmUp::start(QList<Request> requests) {
    if (std::exchange(m_started, true)) return;
    m_requests = std::move(requests);
    QTimer::singleShot(0, this, &UiFontEngineWarmUp::next);
}

void UiFontEngineWarmUp::next() {
    if (m_requests.isEmpty()) return;
    const Request request = m_requests.takeFirst();
    // A text's height loads the font's primary face, as laying a text out does.
    QFontMetricsF(request.font).height();
    if (request.han) {
        QTextLayout layout(FontWarmUp::sampleTexts().value(1).left(4), request.font);
        layout.beginLayout();
        layout.createLine();
        layout.endLayout();
    }
    QTimer::singleShot(0, this, &UiFontEngineWarmUp::next);
}
