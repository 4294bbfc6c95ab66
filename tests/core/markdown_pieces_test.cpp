#include "core/markdown.h"
#include "core/markdown_pieces.h"

#include "support/test_support.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QThreadPool>
#include <gtest/gtest.h>
#include <memory>

using namespace markdown_pieces;

namespace {

// An agent's answer of about `length` characters: headings, paragraphs in both languages, lists and
// short code blocks, each separated by a blank line.
QString answer(qsizetype length) {
    QString out;
    for (int part = 0; out.size() < length; ++part) {
        out += QStringLiteral("## Step %1\n\nThe importer now **streams** the file; each record is checked as it "
                              "arrives.\n导入器现在逐条读取文件。\n\n- `importer.cpp`: a reader\n- 补了测试\n\n"
                              "```cpp\nfor (auto r : reader)\n    validate(r);\n```\n\n")
                   .arg(part);
    }
    return out;
}

QString codeOf(const QList<MarkdownBlock> &blocks) {
    QStringList lines;
    for (const MarkdownBlock &b : blocks) {
        const auto *code = std::get_if<MarkdownCodeBlock>(&b);
        if (!code) return QStringLiteral("<not code>");
        EXPECT_EQ(code->language, QStringLiteral("sql"));
        lines << code->code;
    }
    return lines.join(QLatin1Char('\n'));
}

}  // namespace

TEST(MarkdownPieces, ShortTextsShowWholeAndLongOnesByTheirTail) {
    const QString whole = answer(kWholeLimit - 200);
    EXPECT_FALSE(isLong(whole));
    EXPECT_EQ(tail(whole), whole);

    QString text;
    for (int i = 0; text.size() < 20000; ++i)
        text += QStringLiteral("Paragraph %1 of the notes, 第 %1 段。\n\n").arg(i);
    ASSERT_TRUE(isLong(text));
    const QString shown = tail(text);
    EXPECT_TRUE(text.endsWith(shown));
    EXPECT_LE(shown.size(), kTailLength);
    EXPECT_GT(shown.size(), kTailLength - 200);
    // It starts at a line start.
    EXPECT_EQ(text.at(text.size() - shown.size() - 1), QLatin1Char('\n'));
}

TEST(MarkdownPieces, ATailCutInsideACodeBlockOpensItAgain) {
    QString code;
    for (int i = 0; i < 600; ++i) code += QStringLiteral("SELECT id, title FROM todos WHERE n = %1;\n").arg(i);
    const QString text = QStringLiteral("Ran the queries:\n\n```sql\n") + code + QStringLiteral("```\n\nAll passed.");
    const QString shown = tail(text);
    ASSERT_TRUE(shown.startsWith(QStringLiteral("```sql\nSELECT"))) << shown.left(40).toStdString();
    const QList<MarkdownBlock> blocks = parseMarkdownBlocks(shown);
    ASSERT_EQ(blocks.size(), 2);
    EXPECT_EQ(std::get<MarkdownCodeBlock>(blocks.at(0)).language, QStringLiteral("sql"));
    EXPECT_EQ(std::get<MarkdownParagraphBlock>(blocks.at(1)).text, QStringLiteral("All passed."));
    // A single line longer than the tail is cut inside, never in a surrogate pair.
    const QString emoji = QString(12000, QChar(u'x')) + QString::fromUtf8("😀").repeated(3000);
    EXPECT_TRUE(tail(emoji).isValidUtf16());
    EXPECT_TRUE(emoji.endsWith(tail(emoji)));
}

TEST(MarkdownPieces, PiecesPutTogetherShowTheWholeText) {
    // Cut at blank lines between blocks: the pieces are the text, every block whole in one piece.
    const QString text = answer(50000);
    const QStringList cut = pieces(text);
    ASSERT_GT(cut.size(), 8);
    // (Trailing blank lines may go: they show nothing.)
    EXPECT_EQ(cut.join(QLatin1Char('\n')).trimmed(), text.trimmed());
    for (const QString &piece : cut) EXPECT_LE(piece.size(), 2 * kPieceLength + 200);
    qsizetype blocks = 0;
    for (const QString &piece : cut) blocks += parseMarkdownBlocks(piece).size();
    EXPECT_EQ(blocks, parseMarkdownBlocks(text).size());

    // One code block of 30 KB: each piece is a code block of the same language, and the code reads on.
    QString code;
    for (int i = 0; i < 700; ++i) code += QStringLiteral("SELECT id, title FROM todos WHERE n = %1;\n").arg(i);
    code.chop(1);
    const QStringList codePieces = pieces(QStringLiteral("```sql\n") + code + QStringLiteral("\n```"));
    ASSERT_GT(codePieces.size(), 3);
    QList<MarkdownBlock> parsed;
    for (const QString &piece : codePieces) parsed += parseMarkdownBlocks(piece);
    EXPECT_EQ(codeOf(parsed), code);

    // An unrecognised log of plain lines without a blank one, and one line of 20,000 characters.
    QString log;
    for (int i = 0; i < 2000; ++i) log += QStringLiteral("[%1] compiling src/file_%1.cpp ... ok\n").arg(i);
    const QStringList logPieces = pieces(log);
    EXPECT_EQ(logPieces.join(QLatin1Char('\n')).trimmed(), log.trimmed());
    for (const QString &piece : logPieces) EXPECT_LE(piece.size(), 2 * kPieceLength + 200);
    const QString line = QString::fromUtf8("😀").repeated(10000);
    const QStringList linePieces = pieces(line);
    EXPECT_GE(linePieces.size(), 4);
    EXPECT_EQ(linePieces.join(QString()), line);
    for (const QString &piece : linePieces) EXPECT_TRUE(piece.isValidUtf16());
}

TEST(MarkdownPieces, TheModelHoldsPiecesOnlyOnceAllIsAskedFor) {
    MarkdownPieceModel model;
    model.setText(answer(30000));
    EXPECT_TRUE(model.isLong());
    EXPECT_EQ(model.tailText(), tail(model.text()));
    EXPECT_EQ(model.rowCount(), 0);
    model.setShowAll(true);
    const QStringList expected = pieces(model.text());
    ASSERT_EQ(model.rowCount(), expected.size());
    EXPECT_EQ(model.data(model.index(1), MarkdownPieceModel::PieceTextRole).toString(), expected.at(1));
    model.setText(QStringLiteral("Done."));
    EXPECT_FALSE(model.isLong());
    EXPECT_EQ(model.tailText(), QStringLiteral("Done."));
    EXPECT_EQ(model.rowCount(), 1);
}

namespace {

QStringList rowsOf(const MarkdownPieceModel &model) {
    QStringList out;
    for (int row = 0; row < model.rowCount(); ++row)
        out << model.data(model.index(row), MarkdownPieceModel::PieceTextRole).toString();
    return out;
}

}  // namespace

// Past the in-place limit the cut runs on the thread pool; the rows are the same pieces, and
// none show until they arrive.
TEST(MarkdownPieces, ALongTextIsCutAwayIntoTheSamePieces) {
    MarkdownPieceModel model;
    model.setText(answer(3 * kCutInPlaceLimit));
    model.setShowAll(true);
    // A cut that ends before it is awaited applies at once.
    if (model.cutting()) {
        EXPECT_FALSE(model.piecesShown());
        EXPECT_EQ(model.rowCount(), 0);
    }
    ASSERT_TRUE(waitUntil([&] { return !model.cutting(); }));
    EXPECT_TRUE(model.piecesShown());
    EXPECT_EQ(rowsOf(model), pieces(model.text()));

    // A newer text keeps the older rows shown while it is cut.
    const QString longer = model.text() + answer(kCutInPlaceLimit);
    model.setText(longer);
    EXPECT_TRUE(model.piecesShown());
    EXPECT_GT(model.rowCount(), 0);
    ASSERT_TRUE(waitUntil([&] { return !model.cutting(); }));
    EXPECT_EQ(rowsOf(model), pieces(longer));
}

// A cut overtaken by a newer text, by "show all" going off or by the model's end is dropped.
TEST(MarkdownPieces, AnOvertakenCutIsDropped) {
    const QString first = answer(4 * kCutInPlaceLimit);
    const QString second = QStringLiteral("# Rewritten\n\n") + answer(2 * kCutInPlaceLimit);
    MarkdownPieceModel model;
    model.setText(first);
    model.setShowAll(true);
    model.setText(second);
    ASSERT_TRUE(waitUntil([&] { return !model.cutting(); }));
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
    EXPECT_EQ(rowsOf(model), pieces(second));

    model.setText(first);
    model.setShowAll(false);
    EXPECT_FALSE(model.cutting());
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
    EXPECT_EQ(model.rowCount(), 0);

    // A short text replacing a long one mid-cut is cut in place and stays.
    model.setShowAll(true);
    model.setText(QStringLiteral("Done."));
    EXPECT_EQ(rowsOf(model), QStringList{QStringLiteral("Done.")});
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
    EXPECT_EQ(rowsOf(model), QStringList{QStringLiteral("Done.")});

    auto gone = std::make_unique<MarkdownPieceModel>();
    gone->setText(first);
    gone->setShowAll(true);
    gone.reset();
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
}
