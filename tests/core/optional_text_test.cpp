#include "core/optional_text.h"

#include <gtest/gtest.h>
#include <thread>
#include <vector>

using namespace Qt::StringLiterals;

// "None", an empty text and a text are three values (written as null, "" and the text), however the
// empty text was made; every comparison and conversion agrees with std::optional<QString>'s.
TEST(OptionalText, KeepsNoneEmptyAndTextApartAsAnOptionalDoes) {
    const std::optional<QString> values[] = {
        std::nullopt, QString(), u""_s, QString::fromUtf8(QByteArray()), QString::fromUtf8(""), u"a"_s, u"笔记"_s};
    for (const std::optional<QString> &a : values) {
        const OptionalText text = a;
        EXPECT_EQ(text.has_value(), a.has_value());
        EXPECT_EQ(bool(text), a.has_value());
        EXPECT_TRUE(std::optional<QString>(text) == a);
        EXPECT_EQ(text.value_or(u"x"_s), a.value_or(u"x"_s));
        if (a) {
            EXPECT_FALSE(text->isNull());
        }
        for (const std::optional<QString> &b : values) {
            EXPECT_EQ(text == OptionalText(b), a == b);
            EXPECT_EQ(text == b, a == b);
        }
    }

    OptionalText moved = std::optional<QString>(QString());
    EXPECT_TRUE(moved.has_value());
    moved = u"x"_s;
    EXPECT_EQ(moved, u"x"_s);
    moved.reset();
    EXPECT_EQ(moved, std::nullopt);
    EXPECT_EQ(moved, OptionalText());
    EXPECT_THROW(moved.value(), std::bad_optional_access);
    EXPECT_TRUE(moved.emplace(QString()).isEmpty());
    EXPECT_TRUE(moved.has_value());
}

// Copies share one value; a copy changed or reset leaves the others as they were, on any thread.
TEST(OptionalText, CopiesShareTheirValueUntilOneIsAssigned) {
    OptionalText a = u"组 1"_s;
    OptionalText b = a;
    const OptionalText c = b;
    EXPECT_TRUE(a.isSharedWith(b));
    EXPECT_TRUE(c.isSharedWith(a));
    EXPECT_FALSE(a.isSharedWith(OptionalText(u"组 1"_s)));
    EXPECT_FALSE(OptionalText().isSharedWith(OptionalText()));
    b = u"other"_s;
    EXPECT_EQ(a, u"组 1"_s);
    EXPECT_EQ(b, u"other"_s);
    a.reset();
    EXPECT_EQ(c, u"组 1"_s);
    OptionalText moved = std::move(b);
    EXPECT_EQ(moved, u"other"_s);
    EXPECT_EQ(b, std::nullopt);  // NOLINT(bugprone-use-after-move): a moved-from value is none
    const OptionalText &alias = moved;
    moved = alias;  // assigned itself: still holds its value
    EXPECT_EQ(moved, u"other"_s);

    std::vector<std::thread> threads;
    for (int i = 0; i < 4; ++i)
        threads.emplace_back([c] {
            for (int k = 0; k < 10000; ++k) {
                OptionalText copy = c;
                ASSERT_EQ(copy, u"组 1"_s);
            }
        });
    for (std::thread &t : threads) t.join();
    EXPECT_EQ(c, u"组 1"_s);
}
