#pragma once

#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QVariantList>
#include <QtGui/QColor>
#include <QtQml/QQmlParserStatus>
#include <QtQml/qqmlregistration.h>
#include <QtQuick/QQuickTextDocument>
class InlineMarkdownHighlighter;

// What ReadableMarkdownText draws: the blocks of a text as plain maps for a Repeater.
class MarkdownSupport : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    explicit MarkdownSupport(QObject *parent = nullptr) : QObject(parent) {}

    // Each block: {kind: "heading"|"paragraph"|"bullets"|"ordered"|"code", text, level, items,
    // language, code, gapBefore}; ordered items are {label, text, indent, labelWidth}.
    Q_INVOKABLE QVariantList blocks(const QString &text) const;
};

// Styles the inline marks of one plain-text TextEdit: bold at weight 600, `code` in the
// monospace family on a card background, links as their underlined label. The TextEdit shows
// `displayText` (the text with the marks taken out) as plain text; only character formats are
// added, so nothing of the input is interpreted as markup. With `inlineMarks` false the text is
// shown as it is (code blocks). `lineHeight` is proportional (1.45 = 145 %).
//
// Made from QML, it styles once its properties are all set: styling reformats and lays the text out
// again, and a report of a hundred texts paid that once for every style property.
class MarkdownTextFormatter : public QObject, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    Q_PROPERTY(QQuickTextDocument *textDocument READ textDocument WRITE setTextDocument NOTIFY textDocumentChanged)
    Q_PROPERTY(QString source READ source WRITE setSource NOTIFY sourceChanged)
    Q_PROPERTY(bool inlineMarks READ inlineMarks WRITE setInlineMarks NOTIFY sourceChanged)
    Q_PROPERTY(QString displayText READ displayText NOTIFY sourceChanged)
    Q_PROPERTY(double lineHeight READ lineHeight WRITE setLineHeight NOTIFY styleChanged)
    Q_PROPERTY(double codePixelSize READ codePixelSize WRITE setCodePixelSize NOTIFY styleChanged)
    Q_PROPERTY(QColor codeColor READ codeColor WRITE setCodeColor NOTIFY styleChanged)
    Q_PROPERTY(QColor codeBackground READ codeBackground WRITE setCodeBackground NOTIFY styleChanged)
    Q_PROPERTY(QColor linkColor READ linkColor WRITE setLinkColor NOTIFY styleChanged)
    Q_PROPERTY(QString codeFamily READ codeFamily WRITE setCodeFamily NOTIFY styleChanged)

public:
    struct Range {
        int start = 0;
        int length = 0;
        enum class Kind { bold, code, link } kind = Kind::bold;
    };

    explicit MarkdownTextFormatter(QObject *parent = nullptr);
    ~MarkdownTextFormatter() override;

    QQuickTextDocument *textDocument() const { return m_textDocument; }
    void setTextDocument(QQuickTextDocument *document);
    QString source() const { return m_source; }
    void setSource(const QString &source);
    bool inlineMarks() const { return m_inlineMarks; }
    void setInlineMarks(bool on);
    QString displayText() const { return m_displayText; }
    double lineHeight() const { return m_lineHeight; }
    void setLineHeight(double v);
    double codePixelSize() const { return m_codePixelSize; }
    void setCodePixelSize(double v);
    QColor codeColor() const { return m_codeColor; }
    void setCodeColor(const QColor &c);
    QColor codeBackground() const { return m_codeBackground; }
    void setCodeBackground(const QColor &c);
    QColor linkColor() const { return m_linkColor; }
    void setLinkColor(const QColor &c);
    QString codeFamily() const { return m_codeFamily; }
    void setCodeFamily(const QString &f);

    const QList<Range> &ranges() const { return m_ranges; }

    void classBegin() override { m_settingUp = true; }
    void componentComplete() override;

signals:
    void textDocumentChanged();
    void sourceChanged();
    void styleChanged();

private:
    void rebuild();
    void restyle();
    void applyLineHeight();

    QPointer<QQuickTextDocument> m_textDocument;
    InlineMarkdownHighlighter *m_highlighter = nullptr;
    QString m_source;
    bool m_inlineMarks = true;
    QString m_displayText;
    QList<Range> m_ranges;
    double m_lineHeight = 1.0;
    double m_codePixelSize = 14.5;
    QColor m_codeColor;
    QColor m_codeBackground;
    QColor m_linkColor;
    QString m_codeFamily = QStringLiteral("monospace");
    bool m_applyingBlockFormat = false;
    bool m_settingUp = false;  // between classBegin and componentComplete: nothing is styled yet
    friend class InlineMarkdownHighlighter;
};
