#include "application/state/list_kind.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

// Screens name a list target by kind; the stored ids the settings and app links keep stay as they
// are and come back as the same kind.
TEST(ListKind, KindsAndStoredIdsRoundTrip) {
    const struct {
        ListKind kind;
        QString listId;
        QString stored;
    } rows[] = {
        {ListKinds::Category, u"todo_cat_work"_s, u"cat:todo_cat_work"_s},
        {ListKinds::Tobbin, {}, u"tobbin"_s},
        {ListKinds::Orphan, {}, u"orphan"_s},
        {ListKinds::Today, {}, u"today"_s},
        {ListKinds::Important, {}, u"important"_s},
        {ListKinds::RecentlyUpdated, {}, u"recentlyUpdated"_s},
        {ListKinds::None, {}, {}},
    };
    for (const auto &row : rows) {
        EXPECT_EQ(ListKinds::storageId(row.kind, row.listId), row.stored) << row.kind;
        EXPECT_EQ(ListKinds::ofStorageId(row.stored), row.kind) << row.stored.toStdString();
    }
    // What names no target is None, never a list.
    for (const QString &unknown : {u"cat:"_s, u"smart_list:tobbin"_s, u"Tobbin"_s})
        EXPECT_EQ(ListKinds::ofStorageId(unknown), ListKinds::None) << unknown.toStdString();
}
