#pragma once

#include <QtCore/QAbstractListModel>
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtQml/qqmlregistration.h>
#include <optional>

struct Todo;

// One row of the daily report's scroller. A section is its header, then (unless folded) one row
// per piece of its numbered text or its empty text, then its foot; each row draws its slice of
// the section's card, so the list builds only the rows on screen.
struct DailyReportRow {
    enum class Kind { header, piece, empty, foot };
    Kind kind = Kind::piece;
    QString section;  // "completed" or "created"
    int count = 0;    // the section's todos (header only)
    bool folded = false;
    bool firstSection = false;  // the first header: no gap above its card
    bool opensBody = false;     // the first row under the header
    // A piece of the markdown text: "heading", "paragraph", "bullet", "ordered", "code" or
    // "placeholder" (a section whose titles are all blank).
    QString piece;
    QString text;   // the inline text, or the code
    QString label;  // an ordered item's label, or the code's language
    int level = 0;  // a heading's level
    int indent = 0;
    int labelWidth = 0;
    int gapBefore = 0;  // above the first piece of a block

    friend bool operator==(const DailyReportRow &, const DailyReportRow &) = default;
};

// One numbered line of a section: "1." and the title, or "1.2" and a step.
struct DailyReportLine {
    QString label;
    QString text;
    friend bool operator==(const DailyReportLine &, const DailyReportLine &) = default;
};

struct DailyReportSectionInput {
    QString section;
    int count = 0;
    QString text;  // the section's numbered text (formatDailyReport); read only without `lines`
    bool folded = false;
    // The text's lines when each is known to be one list item (dailyReportLines): no text to parse.
    std::optional<QList<DailyReportLine>> lines = std::nullopt;
};

// The lines of formatDailyReport(todos, includeSubtasks) as the markdown reader reads them, one
// ordered item each, made without building the text and parsing it again; nullopt when a title
// or step breaks a line, whose parts the reader may take for other blocks.
std::optional<QList<DailyReportLine>> dailyReportLines(const QList<Todo> &todos, bool includeSubtasks);

// The rows of the sections in order; the text is split into blocks as the report's markdown
// reader splits it, one row per heading, paragraph, list item or code block.
QList<DailyReportRow> dailyReportRows(const QList<DailyReportSectionInput> &sections);

class DailyReportRowsModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by TodoDailyReportViewModel")

public:
    enum Role {
        KindRole = Qt::UserRole + 1,
        SectionRole,
        CountRole,
        FoldedRole,
        FirstSectionRole,
        OpensBodyRole,
        PieceRole,
        TextRole,
        LabelRole,
        LevelRole,
        IndentRole,
        LabelWidthRole,
        GapBeforeRole,
    };

    explicit DailyReportRowsModel(QObject *parent = nullptr) : QAbstractListModel(parent) {}

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    const QList<DailyReportRow> &rows() const { return m_rows; }
    // Moves to `rows` through the fewest row changes (the same leading and trailing rows stay), so
    // a rebuild after an edit elsewhere neither rebuilds every row nor scrolls the list.
    void setRows(const QList<DailyReportRow> &rows);

private:
    QList<DailyReportRow> m_rows;
};
