#pragma once

#include <QtCore/QAtomicInt>
#include <QtCore/QString>
#include <optional>
#include <type_traits>
#include <utility>

// std::optional<QString> in the size of a pointer (8 bytes instead of 32), for records held by the
// thousand, where most such fields are unset or hold a value many records repeat (a group or a
// colour id): "none" is a null pointer, and a value sits in a block of its own that copies share.
// A value that is empty is kept apart from "none". It reads and assigns like the optional it
// stands for and converts to it; the text itself is only handed out read-only, so copies may share
// it.
class OptionalText {
public:
    OptionalText() noexcept = default;
    OptionalText(std::nullopt_t) noexcept {}
    OptionalText(const QString &v) : m_node(new Node{{1}, v.isNull() ? emptyText() : v}) {}
    OptionalText(QString &&v) : m_node(new Node{{1}, v.isNull() ? emptyText() : std::move(v)}) {}
    OptionalText(const std::optional<QString> &v) {
        if (v) *this = OptionalText(*v);
    }
    OptionalText(std::optional<QString> &&v) {
        if (v) *this = OptionalText(std::move(*v));
    }
    OptionalText(const OptionalText &other) noexcept : m_node(other.m_node) {
        if (m_node) m_node->ref.ref();
    }
    OptionalText(OptionalText &&other) noexcept : m_node(std::exchange(other.m_node, nullptr)) {}
    OptionalText &operator=(const OptionalText &other) noexcept {
        OptionalText copy(other);
        std::swap(m_node, copy.m_node);
        return *this;
    }
    OptionalText &operator=(OptionalText &&other) noexcept {
        std::swap(m_node, other.m_node);
        return *this;
    }
    ~OptionalText() {
        if (m_node && !m_node->ref.deref()) delete m_node;
    }
    operator std::optional<QString>() const { return has_value() ? std::optional<QString>(**this) : std::nullopt; }

    bool has_value() const noexcept { return m_node != nullptr; }
    explicit operator bool() const noexcept { return has_value(); }
    // The null string for "none".
    const QString &operator*() const noexcept { return m_node ? m_node->text : nullText(); }
    const QString *operator->() const noexcept { return &**this; }
    const QString &value() const {
        if (!has_value()) throw std::bad_optional_access();
        return m_node->text;
    }
    QString value_or(const QString &fallback) const { return has_value() ? m_node->text : fallback; }
    void reset() noexcept { *this = OptionalText(); }
    const QString &emplace(const QString &v) { return *(*this = OptionalText(v)); }
    // Whether both share one value (one was copied from the other).
    bool isSharedWith(const OptionalText &other) const noexcept { return m_node && m_node == other.m_node; }

    friend bool operator==(const OptionalText &a, const OptionalText &b) {
        return a.m_node == b.m_node || (a.has_value() == b.has_value() && *a == *b);
    }
    friend bool operator==(const OptionalText &a, std::nullopt_t) { return !a.has_value(); }
    friend bool operator==(const OptionalText &a, const QString &b) { return a.has_value() && *a == b; }
    friend bool operator==(const OptionalText &a, const std::optional<QString> &b) {
        return a.has_value() == b.has_value() && (!b || *a == *b);
    }
    // Anything else a QString compares with ("text", a QStringView, ...), as std::optional allows.
    template <class U>
    requires(!std::is_same_v<U, OptionalText> && !std::is_same_v<U, std::nullopt_t> &&
             !std::is_same_v<U, std::optional<QString>>) &&
        requires(const QString &s, const U &u) {
        s == u;
    }
    friend bool operator==(const OptionalText &a, const U &b) { return a.has_value() && *a == b; }

private:
    struct Node {
        QAtomicInt ref;
        const QString text;
    };
    // Empty and not null, without an allocation.
    static QString emptyText() { return QString::fromRawData(reinterpret_cast<const QChar *>(u""), 0); }
    static const QString &nullText() noexcept {
        static const QString none;
        return none;
    }

    Node *m_node = nullptr;
};
static_assert(sizeof(OptionalText) == sizeof(void *));
