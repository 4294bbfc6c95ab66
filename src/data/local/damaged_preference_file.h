#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QList>
#include <QtCore/QString>
#include <cstdint>
#include <optional>
#include <variant>

// Reading a preference file SQLite refuses (a damaged page, a wrong header, a cut-off end).
//
// The file's pages are read as the SQLite file format lays them out, with the newest committed
// pages of its write-ahead log over them, and every row of the key-value table whose cell and
// overflow pages still read is taken. Rows of the table's tree come first; where the tree is
// broken, leaf pages it no longer reaches (and that are not on the free list) are read too.

struct SalvagedPreferenceRow {
    QString key;
    std::int64_t type = 0;  // the store's type column
    // The value column: SQL NULL, an integer, a real, or the bytes of a text or a blob.
    std::variant<std::monostate, std::int64_t, double, QByteArray> value;
    std::int64_t rowid = 0;
};

// Every row that reads, one per key. `log` is the file's write-ahead log (empty when none).
QList<SalvagedPreferenceRow> salvagePreferenceRows(QByteArray file, const QByteArray &log);

// Whether an SQLite result code (primary or extended) says the file itself is damaged.
bool isDamagedFileCode(int sqliteCode);

// Moves the file with its log and shared-memory index beside it, under a name of its own that no
// file holds yet ("preferences.damaged-20250307-090000.sqlite"), and answers that path; none when
// the file could not be moved (it is then left as it was).
std::optional<QString> setDamagedFileAside(const QString &path);
