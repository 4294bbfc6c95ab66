#pragma once

#include <QtCore/QAbstractListModel>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtQml/qqmlregistration.h>
#include <QCoro/QCoroTask>

// Agent output can run to megabytes, and laying a text out costs in proportion to its length. A
// long markdown text is therefore shown by its tail until the user asks for all of it, and all of
// it in pieces of a few thousand characters, which a list view lays out only as they scroll in.
// Cuts fall at line ends, preferably at a blank line; a cut inside a fenced code block closes the
// fence and opens it again with its language, so that every piece reads as the same markdown.
namespace markdown_pieces {

// Texts up to this length are shown whole. Each markdown block is a text item of its own, and a
// screenful of them takes a frame of UI work to make: the tail stays within about a screenful.
constexpr qsizetype kWholeLimit = 2500;
// About this much of a longer text shows before "Show all".
constexpr qsizetype kTailLength = 1500;
// About this much a piece; a line longer than twice this is cut inside.
constexpr qsizetype kPieceLength = 4000;
// Longer texts are cut on the thread pool: a cut of megabytes on the UI thread takes frames.
constexpr qsizetype kCutInPlaceLimit = 64 * 1024;

bool isLong(const QString &text);
// The text from the first line that starts within the last kTailLength characters (the whole text
// when it is not long).
QString tail(const QString &text);
// The text in pieces that, put together, show it whole.
QStringList pieces(const QString &text, qsizetype pieceLength = kPieceLength);

}  // namespace markdown_pieces

// The pieces of `text` as rows (role "pieceText") once `showAll` is set; none before, so that a
// view that only shows the tail pays nothing for the rest. A long text is cut off the UI thread:
// `cutting` holds until its pieces arrive, and a cut overtaken by a newer text or by `showAll`
// going off is dropped.
class MarkdownPieceModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY textChanged)
    Q_PROPERTY(bool showAll READ showAll WRITE setShowAll NOTIFY showAllChanged)
    Q_PROPERTY(bool isLong READ isLong NOTIFY textChanged)
    // The text itself when it is short, its tail when it is long.
    Q_PROPERTY(QString tailText READ tailText NOTIFY textChanged)
    Q_PROPERTY(bool cutting READ cutting NOTIFY cuttingChanged)
    // Whether the rows show the text whole: set once asked, except while the first cut runs (a
    // newer text's cut keeps the older rows shown until it ends).
    Q_PROPERTY(bool piecesShown READ piecesShown NOTIFY cuttingChanged)

public:
    enum Role { PieceTextRole = Qt::UserRole + 1 };

    explicit MarkdownPieceModel(QObject *parent = nullptr) : QAbstractListModel(parent) {}
    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    const QString &text() const { return m_text; }
    void setText(const QString &text);
    bool showAll() const { return m_showAll; }
    void setShowAll(bool on);
    bool isLong() const { return m_isLong; }
    const QString &tailText() const { return m_tail; }
    bool cutting() const { return m_cutting; }
    bool piecesShown() const { return m_showAll && (!m_cutting || !m_pieces.isEmpty()); }

signals:
    void textChanged();
    void showAllChanged();
    void cuttingChanged();

private:
    void rebuild();
    QCoro::Task<> cutAway(quint64 cut);
    void setPieces(QStringList pieces);
    void setCutting(bool on);

    QString m_text;
    QString m_tail;
    bool m_isLong = false;
    bool m_showAll = false;
    bool m_cutting = false;
    bool m_piecesShown = false;  // as last notified
    quint64 m_cut = 0;  // bumped by each rebuild: an older cut still running is dropped
    QStringList m_pieces;
};
