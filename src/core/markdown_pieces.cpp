/*
 * Cuts long Markdown down to its tail or into pieces, and serves the pieces as list rows. Both
 * cuts run a Fence over the lines, so that text starting inside a code block gets an opening fence
 * of its own. In MarkdownPieceModel a change of the text or of `showAll` leads to rebuild(), which
 * cuts shorter texts at once and hands longer ones to a thread pool job. The counter `m_cut`,
 * raised by each rebuild, decides whether a finished job may still set the rows.
 */
#include "core/markdown_pieces.h"

#include "core/background_job.h"

#include <QtCore/QPointer>
#include <QtCore/QThreadPool>
#include <QCoro/QCoroFuture>

namespace markdown_pieces {
namespace {

// Whether the lines so far leave a fenced code block open, and its language: the rules of the
// block parser (a fence opens on "```" and a word, closes on a line of exactly "```").
struct Fence {
    bool open = false;
    QString language;

    void take(QStringView line) {
        const QStringView t = line.trimmed();
        if (open) {
            if (t == u"```") {
                open = false;
                language.clear();
            }
            return;
        }
        if (!t.startsWith(u"```")) return;
        const QStringView word = t.mid(3);
        // Has to accept the same words as the block parser's fenceOpen(), or a cut would add
        // fences where the parser sees none. "```cpp" opens a block, "```c++" does not.
        for (const QChar c : word)
            if (!(c.isLetterOrNumber() && c.unicode() < 128) && c != u'_') return;
        open = true;
        language = word.toString();
    }
    QString opening() const { return QStringLiteral("```") + language + QLatin1Char('\n'); }
};

// Moves a cut off the low half of a surrogate pair.
qsizetype safeCut(const QString &text, qsizetype at) {
    return at > 0 && at < text.size() && text.at(at).isLowSurrogate() ? at + 1 : at;
}

}  // namespace

bool isLong(const QString &text) { return text.size() > kWholeLimit; }

QString tail(const QString &text) {
    if (!isLong(text)) return text;
    const qsizetype cut = text.size() - kTailLength;
    // The search starts one character before the cut, so that a line beginning exactly at the cut
    // is kept whole.
    const qsizetype newline = text.indexOf(QLatin1Char('\n'), cut - 1);
    // One line longer than the tail is cut inside.
    const qsizetype start = newline < 0 || newline + 1 >= text.size() ? safeCut(text, cut) : newline + 1;
    // The tail may start inside a code block; replaying the lines before it tells whether it needs
    // an opening fence, and with which language.
    Fence fence;
    const QStringView before = QStringView(text).left(start);
    if (before.contains(u"```")) {
        qsizetype from = 0;
        while (from < before.size()) {
            qsizetype end = before.indexOf(QLatin1Char('\n'), from);
            if (end < 0) end = before.size();
            fence.take(before.mid(from, end - from));
            from = end + 1;
        }
    }
    return (fence.open ? fence.opening() : QString()) + text.mid(start);
}

QStringList pieces(const QString &text, qsizetype pieceLength) {
    QStringList out;
    QString current;
    Fence fence;
    // Ends the current piece. Inside a fence it closes the block and starts the next piece with
    // the opening line, whose newline is chopped because append() puts one before the line that
    // follows.
    const auto flush = [&] {
        if (fence.open) current += QStringLiteral("\n```");
        if (!current.trimmed().isEmpty()) out.append(current);
        current = fence.open ? fence.opening() : QString();
        if (current.endsWith(QLatin1Char('\n'))) current.chop(1);
    };
    const auto append = [&](QStringView line) {
        if (!current.isEmpty()) current += QLatin1Char('\n');
        current += line;
    };
    qsizetype from = 0;
    while (from <= text.size()) {
        qsizetype end = text.indexOf(QLatin1Char('\n'), from);
        if (end < 0) end = text.size();
        QStringView line = QStringView(text).mid(from, end - from);
        // A line too long for one piece goes into pieces of its own.
        while (line.size() > 2 * pieceLength) {
            // With a pieceLength of 4000, a line of 9000 characters is cut at 4000 and the other
            // 5000 go on as an ordinary line. `from` moves along with `line`, since safeCut needs
            // the position in the whole text.
            const qsizetype at = safeCut(text, from + pieceLength) - from;
            if (!current.isEmpty()) flush();
            append(line.left(at));
            flush();
            line = line.mid(at);
            from += at;
        }
        append(line);
        fence.take(line);
        const bool paragraphEnd = line.trimmed().isEmpty() && !fence.open;
        // From pieceLength on, a piece ends at the next blank line outside a fence; from twice
        // that it ends after whatever line comes, which bounds long code blocks and paragraphs.
        if ((current.size() >= pieceLength && paragraphEnd) || current.size() >= 2 * pieceLength) flush();
        from = end + 1;
    }
    // Skips a rest that is only the fence line reopened by the last flush.
    if (!current.trimmed().isEmpty() && current != (fence.open ? fence.opening().chopped(1) : QString())) {
        if (fence.open) current += QStringLiteral("\n```");
        out.append(current);
    }
    return out;
}

}  // namespace markdown_pieces

// ---- MarkdownPieceModel --------------------------------------------------------------------------

int MarkdownPieceModel::rowCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : static_cast<int>(m_pieces.size());
}

QVariant MarkdownPieceModel::data(const QModelIndex &index, int role) const {
    if (!index.isValid() || index.row() >= m_pieces.size() || role != PieceTextRole) return {};
    return m_pieces.at(index.row());
}

QHash<int, QByteArray> MarkdownPieceModel::roleNames() const { return {{PieceTextRole, "pieceText"}}; }

void MarkdownPieceModel::setText(const QString &text) {
    if (text == m_text) return;
    m_text = text;
    m_isLong = markdown_pieces::isLong(m_text);
    m_tail = markdown_pieces::tail(m_text);
    rebuild();
    emit textChanged();
}

void MarkdownPieceModel::setShowAll(bool on) {
    if (on == m_showAll) return;
    m_showAll = on;
    rebuild();
    emit showAllChanged();
}

void MarkdownPieceModel::rebuild() {
    // Raised on each path, so that a job still running is dropped even when this rebuild cuts in
    // place or clears the rows.
    const quint64 cut = ++m_cut;
    if (!m_showAll || m_text.size() <= markdown_pieces::kCutInPlaceLimit) {
        // The rows go first: setCutting works out piecesShown() from them.
        setPieces(m_showAll ? markdown_pieces::pieces(m_text) : QStringList());
        setCutting(false);
        return;
    }
    // The pieces of an older text stay until the new ones arrive, so that a growing log does not
    // blink.
    setCutting(true);
    cutAway(cut);
}

QCoro::Task<> MarkdownPieceModel::cutAway(quint64 cut) {
    // The model can be destroyed during the wait, so `self` is tested before any member is read.
    // The job holds its own copy of the text, which setText may replace meanwhile.
    QPointer<MarkdownPieceModel> self = this;
    auto job = startBackgroundJob(*QThreadPool::globalInstance(), [text = m_text] {
        return markdown_pieces::pieces(text);
    });
    co_await job.done;
    // A closed view, a newer text or "show all" turned off owns the rows now.
    if (!self || m_cut != cut) co_return;
    QStringList out;
    try {
        out = job.take();
    } catch (const std::exception &) {
        // A failed cut leaves no rows, but still reaches setCutting(false) below, so `cutting`
        // does not stay on.
        out.clear();
    }
    setPieces(std::move(out));
    setCutting(false);
}

void MarkdownPieceModel::setPieces(QStringList pieces) {
    if (pieces.isEmpty() && m_pieces.isEmpty()) return;
    beginResetModel();
    m_pieces = std::move(pieces);
    endResetModel();
}

void MarkdownPieceModel::setCutting(bool on) {
    const bool wasCutting = m_cutting;
    m_cutting = on;
    const bool shown = piecesShown();
    // Turning `showAll` on for a short text leaves `cutting` false yet makes piecesShown() true,
    // so both are compared before the shared signal is skipped.
    if (wasCutting == on && shown == m_piecesShown) return;
    m_piecesShown = shown;
    emit cuttingChanged();
}
