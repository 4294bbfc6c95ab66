/*
 * Rebuilds key-value rows from the raw bytes of a damaged SQLite file and moves such a file out of
 * the way. PageFile settles the page size, lays the committed pages of the log over the file and
 * hands out pages by number; it must outlive the Salvager, which holds a reference to it. The
 * Salvager reads the free list, finds the table's root, walks the tree to its leaves and decodes
 * their cells into rows, scanning the remaining pages when the walk met damage. Lengths and
 * offsets taken from the bytes are checked before use, and a bad cell or page is skipped so that
 * its neighbours still read. Setting the file aside works on paths alone and shares no state with
 * the salvage.
 */
#include "data/local/damaged_preference_file.h"

#include "core/log_categories.h"

#include <QtCore/QDateTime>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QHash>
#include <QtCore/QSet>
#include <QtCore/QStringDecoder>
#include <sqlite3.h>
#include <array>
#include <cstring>

// Named for the unity batches: the page reader's names stay apart from other files'.
namespace damaged_preference_file {
namespace {

// Page kinds of a b-tree page's first byte.
constexpr std::uint8_t kTableInterior = 0x05;
constexpr std::uint8_t kTableLeaf = 0x0D;
constexpr std::uint8_t kIndexInterior = 0x02;
constexpr std::uint8_t kIndexLeaf = 0x0A;
// Page 1 starts with the file header, so its tree header lies 100 bytes in, while its cell
// pointers still count from the start of the page.
constexpr int kFileHeaderBytes = 100;
constexpr int kWalHeaderBytes = 32;
constexpr int kWalFrameHeaderBytes = 24;

// The casts to unsigned come before the shifts: a byte of 0x80 or more shifted by 24 as a plain
// int would run into the sign bit.
std::uint32_t be32(const std::uint8_t *p) {
    return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) | p[3];
}
std::uint32_t le32(const std::uint8_t *p) {
    return (std::uint32_t(p[3]) << 24) | (std::uint32_t(p[2]) << 16) | (std::uint32_t(p[1]) << 8) | p[0];
}
std::uint16_t be16(const std::uint8_t *p) { return std::uint16_t((p[0] << 8) | p[1]); }

// A power of two has a single bit set, so size & (size - 1) is 0 for 4096 but 2048 for 6144.
bool validPageSize(std::uint32_t size) { return size >= 512 && size <= 65536 && (size & (size - 1)) == 0; }

// An SQLite varint at `p`, reading no further than `end`; the bytes it took, or 0 past the end.
int readVarint(const std::uint8_t *p, const std::uint8_t *end, std::uint64_t &out) {
    // Each of the first eight bytes gives seven bits, high bits first, and its top bit says
    // whether another follows; a ninth byte gives all eight, which makes 64. The bytes 0x81 0x00
    // give 1, then 1 << 7 = 128, and the answer is 2 bytes.
    out = 0;
    for (int i = 0; i < 9; ++i) {
        if (p + i >= end) return 0;
        if (i == 8) {
            out = (out << 8) | p[i];
            return 9;
        }
        out = (out << 7) | (p[i] & 0x7f);
        if (!(p[i] & 0x80)) return i + 1;
    }
    return 0;
}

// The log's running checksum over `bytes` (a multiple of 8), in the word order its magic names.
void walChecksum(bool bigEndian, const std::uint8_t *bytes, int size, std::uint32_t &s1, std::uint32_t &s2) {
    // The two sums feed each other and are carried in and out by reference, so the result depends
    // on the order of the words and on what was summed before. Unsigned wrap-around is part of the
    // sum.
    for (int i = 0; i + 8 <= size; i += 8) {
        const std::uint32_t x0 = bigEndian ? be32(bytes + i) : le32(bytes + i);
        const std::uint32_t x1 = bigEndian ? be32(bytes + i + 4) : le32(bytes + i + 4);
        s1 += x0 + s2;
        s2 += x1 + s1;
    }
}

bool headerIsValid(const QByteArray &file) {
    return file.size() >= kFileHeaderBytes && std::memcmp(file.constData(), "SQLite format 3\0", 16) == 0;
}

// The field is two bytes wide and cannot hold 65536, so the format stores that size as 1.
std::uint32_t headerPageSize(const std::uint8_t *header) {
    const std::uint32_t size = be16(header + 16);
    return size == 1 ? 65536 : size;
}

class PageFile {
public:
    // The page size comes from the file header if page 1 bears it out, else from the log's header,
    // else from a guess. The size must be settled before the padding, the page count and the log,
    // which all divide the bytes by it.
    PageFile(QByteArray file, const QByteArray &log) : m_file(std::move(file)) {
        const auto *bytes = reinterpret_cast<const std::uint8_t *>(m_file.constData());
        std::uint32_t logPageSize = 0;
        if (log.size() >= kWalHeaderBytes) {
            const auto *l = reinterpret_cast<const std::uint8_t *>(log.constData());
            // The two valid magic numbers differ in their lowest bit, which names the checksum's
            // word order, so the mask accepts both.
            if ((be32(l) & ~1u) == 0x377f0682u) logPageSize = be32(l + 8);
        }
        if (headerIsValid(m_file) && firstPageFits(headerPageSize(bytes), bytes[20])) {
            m_pageSize = headerPageSize(bytes);
            // Byte 20 of the header is the space reserved at the end of each page; cells and
            // overflow data stop before it.
            m_usable = int(m_pageSize) - bytes[20];
        } else if (validPageSize(logPageSize)) {
            m_pageSize = logPageSize;
        } else {
            m_pageSize = guessPageSize();
        }
        // When the size came from the log or the guess, m_usable is still 0 and the whole page is
        // taken as usable. The header's branch has already ruled out less than 480.
        if (m_usable < 480) m_usable = int(m_pageSize);
        // A page the file ends inside reads as SQLite reads it: the missing bytes are zeros.
        if (m_file.size() % m_pageSize) m_file.append(QByteArray(m_pageSize - m_file.size() % m_pageSize, '\0'));
        // With pages of 4096, a file of 10000 bytes has been padded to 12288 and counts 3 pages. A
        // commit in the log replaces this count, so it is set before the log is read.
        m_count = std::uint32_t(m_file.size() / m_pageSize);
        // Frames are as long as a page plus their header, so a log of another page size cannot be
        // laid over this file and is left out.
        if (logPageSize == m_pageSize) readLog(log);
    }

    std::uint32_t pageSize() const { return m_pageSize; }
    int usable() const { return m_usable; }
    std::uint32_t count() const { return m_count; }

    // Page `n` (from 1), or null when neither the file nor the log holds it.
    const std::uint8_t *page(std::uint32_t n) const {
        // The limit is the size after the last commit, so pages the database gave up are refused
        // even where the file still holds their bytes.
        if (n == 0 || n > m_count) return nullptr;
        // The log's copy is newer than the file's and is looked up first; it may also be a page
        // past the end of the file.
        if (const auto it = m_logPages.constFind(n); it != m_logPages.cend())
            return reinterpret_cast<const std::uint8_t *>(it->constData());
        const qsizetype at = qsizetype(n - 1) * m_pageSize;
        if (at + m_pageSize > m_file.size()) return nullptr;
        return reinterpret_cast<const std::uint8_t *>(m_file.constData()) + at;
    }

    // Page 1 with a header SQLite would take.
    const std::uint8_t *validFirstPage() const {
        const std::uint8_t *first = page(1);
        if (!first || std::memcmp(first, "SQLite format 3\0", 16) != 0) return nullptr;
        return first;
    }

private:
    // Whether page 1's tree header (after the file header) fits a page of `size`: a header that
    // names a size the file was not written with fails this.
    bool firstPageFits(std::uint32_t size, std::uint8_t reserved) const {
        // The size is checked before page 1 is touched: the reads below stay inside the first
        // `size` bytes only if the file is at least that long.
        if (!validPageSize(size) || size - reserved < 480 || m_file.size() < qsizetype(size)) return false;
        const auto *p = reinterpret_cast<const std::uint8_t *>(m_file.constData());
        const std::uint8_t *h = p + kFileHeaderBytes;
        if (h[0] != kTableLeaf && h[0] != kTableInterior) return false;
        const std::uint32_t usable = size - reserved;
        const std::uint32_t cells = be16(h + 3);
        // A content offset of 0 stands for 65536, which two bytes cannot hold.
        const std::uint32_t content = be16(h + 5) ? be16(h + 5) : 65536;
        const std::uint32_t pointers = kFileHeaderBytes + (h[0] == kTableLeaf ? 8 : 12);
        if (pointers + 2 * cells > usable || (cells && content > usable)) return false;
        // One pointer past the usable part is enough to reject the size. With the real size at
        // 4096 and a header that says 1024, a cell at 3900 gives it away.
        for (std::uint32_t i = 0; i < cells; ++i)
            if (be16(p + pointers + 2 * i) >= usable) return false;
        return true;
    }

    // The size at which most pages read as b-tree pages; SQLite's default when none does.
    std::uint32_t guessPageSize() const {
        std::uint32_t best = 4096;
        int bestCount = 0;
        for (std::uint32_t size = 512; size <= 65536; size *= 2) {
            int count = 0;
            // The count starts at the second page because page 1 begins with the file header and
            // not with a page kind. Equal counts keep the smaller size, which was tried first.
            for (qsizetype at = size; at + size <= m_file.size(); at += size) {
                const auto *p = reinterpret_cast<const std::uint8_t *>(m_file.constData()) + at;
                const std::uint8_t kind = p[0];
                if (kind != kTableLeaf && kind != kTableInterior && kind != kIndexLeaf && kind != kIndexInterior)
                    continue;
                const int header = (kind == kTableLeaf || kind == kIndexLeaf) ? 8 : 12;
                const std::uint32_t cells = be16(p + 3);
                const std::uint32_t content = be16(p + 5) ? be16(p + 5) : 65536;
                // A kind byte alone turns up by chance in ordinary data, so the page must also
                // hold cells and have its pointer array end before the cell content starts.
                if (cells > 0 && header + 2 * cells <= content && content <= size) ++count;
            }
            if (count > bestCount) {
                bestCount = count;
                best = size;
            }
        }
        return best;
    }

    // The pages of every committed transaction the log holds, as SQLite takes them: frames are read
    // while their salts match the header's and their running checksum holds, and only those up to
    // the last frame that ends a transaction count.
    void readLog(const QByteArray &log) {
        const auto *l = reinterpret_cast<const std::uint8_t *>(log.constData());
        const bool bigEndian = be32(l) & 1;
        std::uint32_t s1 = 0, s2 = 0;
        // The header's own sum covers its first 24 bytes, and the frames carry on from it. If it
        // does not match, no frame can be checked and the file is used without its log.
        walChecksum(bigEndian, l, 24, s1, s2);
        if (s1 != be32(l + 24) || s2 != be32(l + 28)) return;
        const std::uint32_t salt1 = be32(l + 16), salt2 = be32(l + 20);
        // Frames wait here until their transaction's last frame is seen; what still waits when the
        // loop ends was not committed and is dropped.
        QHash<std::uint32_t, QByteArray> pending;
        const qsizetype frameBytes = kWalFrameHeaderBytes + m_pageSize;
        for (qsizetype at = kWalHeaderBytes; at + frameBytes <= log.size(); at += frameBytes) {
            const std::uint8_t *frame = l + at;
            // A log is reused from its start under new salts, so a frame with other salts is left
            // from an earlier round and ends the valid part.
            if (be32(frame + 8) != salt1 || be32(frame + 12) != salt2) break;
            // The sum covers the first 8 bytes of the frame header and then the page. It runs on
            // from the frame before, so after one bad frame no later one could be checked, and the
            // loop stops.
            walChecksum(bigEndian, frame, 8, s1, s2);
            walChecksum(bigEndian, frame + kWalFrameHeaderBytes, int(m_pageSize), s1, s2);
            if (s1 != be32(frame + 16) || s2 != be32(frame + 20)) break;
            const std::uint32_t number = be32(frame);
            if (number == 0) break;
            pending.insert(number, log.mid(at + kWalFrameHeaderBytes, m_pageSize));
            // This field is non-zero only in the frame that ends a transaction, where it gives the
            // database's size in pages. Frames for pages 3, 5 and 3 again, the last with 7 here,
            // store page 5 and the later page 3, and set the count to 7.
            if (const std::uint32_t pagesAfterCommit = be32(frame + 4)) {
                for (auto it = pending.cbegin(); it != pending.cend(); ++it) m_logPages.insert(it.key(), it.value());
                pending.clear();
                m_count = pagesAfterCommit;
            }
        }
    }

    QByteArray m_file;
    std::uint32_t m_pageSize = 4096;
    int m_usable = 0;
    std::uint32_t m_count = 0;
    QHash<std::uint32_t, QByteArray> m_logPages;
};

using ColumnValue = std::variant<std::monostate, std::int64_t, double, QByteArray>;

struct Cell {
    std::int64_t rowid = 0;
    QByteArray payload;
};

// Holds the state of one salvage: the pages, and the free list that both the overflow reader and
// the scan for lost leaves consult.
class Salvager {
public:
    explicit Salvager(const PageFile &pages) : m_pages(pages) {}

    QList<SalvagedPreferenceRow> run() {
        // The free list comes first because even the schema's cells may have overflow pages, and
        // readOverflow refuses a page that is free.
        readFreeList();
        const std::uint32_t root = tableRoot();
        QSet<std::uint32_t> visited;
        bool broken = false;
        QList<std::uint32_t> leaves;
        walk(root, 0, visited, leaves, broken);
        QHash<QString, SalvagedPreferenceRow> rows;
        // Leaves come in tree order, and a key found twice in the tree keeps the row read first.
        for (const std::uint32_t leaf : std::as_const(leaves)) take(leaf, rows, false);
        if (broken) {
            // Leaves the broken tree no longer reaches: a free page is an old copy, never one of them.
            const QSet<QString> fromTree(rows.keyBegin(), rows.keyEnd());
            // Lost leaves are gathered apart so that they compete by rowid among themselves but
            // not with the tree: a key the tree holds keeps the tree's row even when a lost page
            // has a larger rowid. Pages of other kinds yield no cells, and rows of another shape
            // are dropped by decodeRow.
            QHash<QString, SalvagedPreferenceRow> orphans;
            for (std::uint32_t n = 2; n <= m_pages.count(); ++n)
                if (!visited.contains(n) && !m_free.contains(n)) take(n, orphans, true);
            for (auto it = orphans.cbegin(); it != orphans.cend(); ++it)
                if (!fromTree.contains(it.key())) rows.insert(it.key(), it.value());
        }
        return rows.values();
    }

private:
    static int headerOffset(std::uint32_t n) { return n == 1 ? kFileHeaderBytes : 0; }

    void readFreeList() {
        const std::uint8_t *first = m_pages.validFirstPage();
        if (!first) return;
        // A trunk page holds the next trunk's number, a count, then the free page numbers, four
        // bytes each. With 4096 usable bytes that leaves room for 1022; a larger count is damage,
        // and the list read so far is kept.
        const int perTrunk = m_pages.usable() / 4 - 2;
        // The test against m_free ends a chain that loops back on itself.
        for (std::uint32_t trunk = be32(first + 32); trunk && !m_free.contains(trunk);) {
            const std::uint8_t *p = m_pages.page(trunk);
            if (!p) return;
            m_free.insert(trunk);
            const std::uint32_t leaves = be32(p + 4);
            if (leaves > std::uint32_t(perTrunk)) return;
            for (std::uint32_t i = 0; i < leaves; ++i) m_free.insert(be32(p + 8 + 4 * i));
            trunk = be32(p);
        }
    }

    // The key-value table's root page, as the schema on page 1 names it; page 2 (the first table a
    // new file makes) when the schema does not read.
    std::uint32_t tableRoot() {
        if (!m_pages.validFirstPage()) return 2;
        QList<Cell> cells;
        if (!leafCells(1, cells)) return 2;
        for (const Cell &cell : std::as_const(cells)) {
            QList<ColumnValue> columns;
            if (!decodeRecord(cell.payload, columns) || columns.size() < 4) continue;
            const auto *kind = std::get_if<QByteArray>(&columns[0]);
            const auto *name = std::get_if<QByteArray>(&columns[1]);
            const auto *root = std::get_if<std::int64_t>(&columns[3]);
            // A schema row holds kind, name, table name, root page and SQL text in that order, so
            // the root is column 3.
            if (kind && name && root && *kind == "table" && *name == "prefs" && *root > 0) return std::uint32_t(*root);
        }
        return 2;
    }

    // Collects the leaves below page `n` from left to right. Damage sets `broken` but does not end
    // the walk elsewhere, so the other branches are still read. The depth limit and the visited
    // set bound the recursion when child numbers form a loop.
    void walk(std::uint32_t n, int depth, QSet<std::uint32_t> &visited, QList<std::uint32_t> &leaves, bool &broken) {
        const std::uint8_t *p = m_pages.page(n);
        if (!p || depth > 20 || visited.contains(n)) {
            broken = true;
            return;
        }
        // Marked before its kind is known, so a page that turns out unreadable here is not tried
        // again as a lost leaf.
        visited.insert(n);
        const std::uint8_t *h = p + headerOffset(n);
        if (h[0] == kTableLeaf) {
            leaves.append(n);
            return;
        }
        if (h[0] != kTableInterior) {
            broken = true;
            return;
        }
        const std::uint32_t cells = be16(h + 3);
        const std::uint32_t usable = std::uint32_t(m_pages.usable());
        if (std::uint32_t(headerOffset(n)) + 12 + 2 * cells > usable) {
            broken = true;
            return;
        }
        for (std::uint32_t i = 0; i < cells; ++i) {
            const std::uint32_t at = be16(h + 12 + 2 * i);
            if (at + 4 > usable) {
                broken = true;
                continue;
            }
            // An interior cell starts with the number of its left child. The last child has no
            // cell and is named in the page header, hence the separate walk after the loop.
            walk(be32(p + at), depth + 1, visited, leaves, broken);
        }
        walk(be32(h + 8), depth + 1, visited, leaves, broken);
    }

    // The rows of leaf `n` that read into `rows`: a key seen twice keeps its newer row (the larger
    // rowid) among pages that are no longer in the tree.
    void take(std::uint32_t n, QHash<QString, SalvagedPreferenceRow> &rows, bool orphan) {
        QList<Cell> cells;
        leafCells(n, cells);
        for (const Cell &cell : std::as_const(cells)) {
            std::optional<SalvagedPreferenceRow> row = decodeRow(cell);
            if (!row) continue;
            const auto it = rows.constFind(row->key);
            // In the tree any earlier row wins. Among lost pages, rowid 12 replaces rowid 9 for
            // the same key, whichever page is read first.
            if (it != rows.cend() && (!orphan || it->rowid > row->rowid)) continue;
            rows.insert(row->key, std::move(*row));
        }
    }

    // The cells of a table leaf whose payload reads in full, overflow pages included.
    bool leafCells(std::uint32_t n, QList<Cell> &out) {
        // False means the page is no readable leaf at all; a leaf with some bad cells still
        // answers true with the cells that read.
        const std::uint8_t *p = m_pages.page(n);
        if (!p) return false;
        const int usable = m_pages.usable();
        const std::uint8_t *h = p + headerOffset(n);
        if (h[0] != kTableLeaf) return false;
        const std::uint32_t cells = be16(h + 3);
        const std::uint32_t pointers = std::uint32_t(headerOffset(n)) + 8;
        if (pointers + 2 * cells > std::uint32_t(usable)) return false;
        const std::uint8_t *end = p + usable;
        for (std::uint32_t i = 0; i < cells; ++i) {
            const std::uint32_t at = be16(p + pointers + 2 * i);
            // A cell cannot start inside the pointer array or past the usable part; such a pointer
            // is damaged, and only its cell is lost.
            if (at < pointers + 2 * cells || at >= std::uint32_t(usable)) continue;
            const std::uint8_t *c = p + at;
            std::uint64_t payloadSize = 0, rowid = 0;
            const int a = readVarint(c, end, payloadSize);
            const int b = a ? readVarint(c + a, end, rowid) : 0;
            // Bounds a damaged length before the overflow reader reserves memory for it.
            if (!b || payloadSize > 1'000'000'000) continue;
            const std::uint8_t *local = c + a + b;
            // How much of the payload the cell keeps on its page, as the file format computes it.
            const std::uint64_t maxLocal = std::uint64_t(usable) - 35;
            std::uint64_t onPage = payloadSize;
            if (payloadSize > maxLocal) {
                const std::uint64_t minLocal = (std::uint64_t(usable) - 12) * 32 / 255 - 23;
                // Tries to fill the overflow pages exactly. With 4096 usable bytes, maxLocal is
                // 4061 and minLocal 489: a payload of 5000 keeps 489 + 4511 % 4092 = 908 bytes
                // here and 4092 on one full overflow page. A payload of 4500 would give 4500, over
                // the limit, so 489 stay.
                const std::uint64_t k = minLocal + (payloadSize - minLocal) % (std::uint64_t(usable) - 4);
                onPage = k <= maxLocal ? k : minLocal;
            }
            // A payload that spills is followed by the four-byte number of its first overflow
            // page, which must fit on the page too.
            if (local + onPage + (onPage < payloadSize ? 4 : 0) > end) continue;
            Cell cell{std::int64_t(rowid), QByteArray(reinterpret_cast<const char *>(local), qsizetype(onPage))};
            if (onPage < payloadSize && !readOverflow(be32(local + onPage), payloadSize, cell.payload)) continue;
            out.append(std::move(cell));
        }
        return true;
    }

    // Appends the rest of the payload to the part from the cell. Each page starts with the next
    // page's number and carries data after it. A chain that ends early, loops or enters a free
    // page fails, so a value is taken whole or not at all.
    bool readOverflow(std::uint32_t next, std::uint64_t payloadSize, QByteArray &payload) {
        QSet<std::uint32_t> seen;
        const std::uint64_t perPage = std::uint64_t(m_pages.usable()) - 4;
        payload.reserve(qsizetype(payloadSize));
        while (std::uint64_t(payload.size()) < payloadSize) {
            const std::uint8_t *p = m_pages.page(next);
            if (!p || seen.contains(next) || m_free.contains(next)) return false;
            seen.insert(next);
            const std::uint64_t take = std::min(perPage, payloadSize - std::uint64_t(payload.size()));
            payload.append(reinterpret_cast<const char *>(p + 4), qsizetype(take));
            next = be32(p);
        }
        return true;
    }

    // A record's columns; false when its header or a value runs past its end.
    static bool decodeRecord(const QByteArray &payload, QList<ColumnValue> &columns) {
        const auto *p = reinterpret_cast<const std::uint8_t *>(payload.constData());
        const std::uint8_t *end = p + payload.size();
        std::uint64_t headerSize = 0;
        int at = readVarint(p, end, headerSize);
        // The header size counts its own varint, so it can be neither smaller than the bytes just
        // read nor larger than the record.
        if (!at || headerSize > std::uint64_t(payload.size()) || headerSize < std::uint64_t(at)) return false;
        QList<std::uint64_t> types;
        while (std::uint64_t(at) < headerSize) {
            std::uint64_t type = 0;
            const int used = readVarint(p + at, p + headerSize, type);
            // Types 10 and 11 are reserved by the format and do not occur in a sound file.
            if (!used || type == 10 || type == 11) return false;
            types.append(type);
            at += used;
        }
        // Values follow the header without gaps, in the order of their types. The bytes 04 17 01
        // 08, then "theme", then 03, read as the text "theme", the integer 3 and a 0 that takes no
        // bytes.
        const std::uint8_t *v = p + headerSize;
        for (const std::uint64_t type : std::as_const(types)) {
            static constexpr std::array<int, 8> kIntBytes{0, 1, 2, 3, 4, 6, 8, 8};
            if (type == 0) {
                columns.append(std::monostate{});
            } else if (type <= 6) {
                const int n = kIntBytes[type];
                if (v + n > end) return false;
                // Starting from all ones for a negative value extends the sign: the two bytes FE
                // 0C give -500 and not 65036.
                std::int64_t value = (v[0] & 0x80) ? -1 : 0;
                for (int i = 0; i < n; ++i) value = std::int64_t(std::uint64_t(value) << 8 | v[i]);
                columns.append(value);
                v += n;
            } else if (type == 7) {
                if (v + 8 > end) return false;
                std::uint64_t bits = 0;
                for (int i = 0; i < 8; ++i) bits = bits << 8 | v[i];
                double value;
                std::memcpy(&value, &bits, sizeof value);
                columns.append(value);
                v += 8;
            } else if (type == 8 || type == 9) {
                columns.append(std::int64_t(type - 8));
            } else {
                // Even types are blobs and odd ones texts, and both become plain bytes: 17 hex is
                // 23, a text of (23 - 12) / 2 = 5 bytes.
                const std::uint64_t n = (type - 12) / 2;
                // The length is compared with the bytes left, because a damaged one could be so
                // large that adding it to the pointer would overflow.
                if (n > std::uint64_t(end - v)) return false;
                columns.append(QByteArray(reinterpret_cast<const char *>(v), qsizetype(n)));
                v += n;
            }
        }
        return true;
    }

    // A row of the key-value table: a text key that is whole UTF-8, an integer type, any value.
    static std::optional<SalvagedPreferenceRow> decodeRow(const Cell &cell) {
        QList<ColumnValue> columns;
        // The exact column count and the types also sort out rows of other tables when lost leaves
        // are read.
        if (!decodeRecord(cell.payload, columns) || columns.size() != 3) return std::nullopt;
        const auto *key = std::get_if<QByteArray>(&columns[0]);
        const auto *type = std::get_if<std::int64_t>(&columns[1]);
        if (!key || key->isEmpty() || !type) return std::nullopt;
        // Stateless makes a sequence cut off at the end of the key an error instead of something
        // to wait for.
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        QString text = utf8(*key);
        if (utf8.hasError()) return std::nullopt;
        return SalvagedPreferenceRow{std::move(text), *type, columns[2], cell.rowid};
    }

    const PageFile &m_pages;
    QSet<std::uint32_t> m_free;
};

// The suffix stays last and a number is added from the second try on:
// "preferences.damaged-20250307-090000-2.sqlite".
QString nameFor(const QFileInfo &info, const QString &stamp, int n) {
    QString name = info.completeBaseName() + QStringLiteral(".damaged-") + stamp;
    if (n > 1) name += QLatin1Char('-') + QString::number(n);
    if (!info.suffix().isEmpty()) name += QLatin1Char('.') + info.suffix();
    return info.dir().filePath(name);
}

}  // namespace
}  // namespace damaged_preference_file

QList<SalvagedPreferenceRow> salvagePreferenceRows(QByteArray file, const QByteArray &log) {
    if (file.isEmpty() && log.isEmpty()) return {};
    const damaged_preference_file::PageFile pages(std::move(file), log);
    return damaged_preference_file::Salvager(pages).run();
}

bool isDamagedFileCode(int sqliteCode) {
    // An extended code keeps its primary code in the low byte: 267 & 0xff is 11, SQLITE_CORRUPT.
    const int primary = sqliteCode & 0xff;
    return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

std::optional<QString> setDamagedFileAside(const QString &path) {
    const QFileInfo info(path);
    const QString stamp = QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    const QStringList companions = {QStringLiteral("-wal"), QStringLiteral("-shm")};
    QString target;
    // A name counts as free only if the log and index names built from it are free too, since the
    // three move under one name. The stamp has whole seconds, so a second file in the same second
    // gets "-2".
    for (int n = 1;; ++n) {
        target = damaged_preference_file::nameFor(info, stamp, n);
        if (!QFileInfo::exists(target) && !QFileInfo::exists(target + companions[0]) &&
            !QFileInfo::exists(target + companions[1]))
            break;
    }
    // The log and its index go with the file: moved without its log the file would lose its newest
    // pages. Whatever moved goes back when the file cannot move.
    QStringList moved;
    // Reads `moved` by reference, so it undoes exactly the renames made by the time it is called.
    const auto moveBack = [&] {
        for (const QString &suffix : std::as_const(moved)) QFile::rename(target + suffix, path + suffix);
    };
    // The companions go first and the file last, so a log that cannot move is found while the file
    // is still at its own path. A missing companion is normal and skipped.
    for (const QString &suffix : companions) {
        if (!QFileInfo::exists(path + suffix)) continue;
        if (!QFile::rename(path + suffix, target + suffix)) {
            moveBack();
            qCWarning(lcStorage).noquote() << "Damaged preference file could not be moved aside:" << path + suffix;
            return std::nullopt;
        }
        moved.append(suffix);
    }
    if (!QFile::rename(path, target)) {
        moveBack();
        qCWarning(lcStorage).noquote() << "Damaged preference file could not be moved aside:" << path;
        return std::nullopt;
    }
    qCWarning(lcStorage).noquote() << "Damaged preference file kept as" << target;
    return target;
}
