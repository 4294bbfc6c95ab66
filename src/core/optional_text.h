#pragma once

#include <QtCore/QString>
#include <optional>
#include <type_traits>

// std::optional<QString> in the size of a QString (24 bytes instead of 32), for records held by the
// thousand. "None" is the null string; a value that is empty is kept as an empty string that is not
// null, so the two stay apart. It reads and assigns like the optional it stands for and converts to
// it; the text itself is only handed out read-only, so no write can turn a value into "none".
class OptionalText {
public:
    OptionalText() noexcept = default;
    OptionalText(std::nullopt_t) noexcept {}
    OptionalText(const QString &v) : m_text(v.isNull() ? emptyText() : v) {}
    OptionalText(QString &&v) : m_text(v.isNull() ? emptyText() : std::move(v)) {}
    OptionalText(const std::optional<QString> &v) {
        if (v) *this = OptionalText(*v);
    }
    OptionalText(std::optional<QString> &&v) {
        if (v) *this = OptionalText(std::move(*v));
    }
    operator std::optional<QString>() const { return has_value() ? std::optional<QString>(m_text) : std::nullopt; }

    bool has_value() const noexcept { return !m_text.isNull(); }
    explicit operator bool() const noexcept { return has_value(); }
    const QString &operator*() const noexcept { return m_text; }
    const QString *operator->() const noexcept { return &m_text; }
    const QString &value() const {
        if (!has_value()) throw std::bad_optional_access();
        return m_text;
    }
    QString value_or(const QString &fallback) const { return has_value() ? m_text : fallback; }
    void reset() noexcept { m_text = QString(); }
    const QString &emplace(const QString &v) { return *(*this = OptionalText(v)); }

    friend bool operator==(const OptionalText &a, const OptionalText &b) {
        return a.has_value() == b.has_value() && a.m_text == b.m_text;
    }
    friend bool operator==(const OptionalText &a, std::nullopt_t) { return !a.has_value(); }
    friend bool operator==(const OptionalText &a, const QString &b) { return a.has_value() && a.m_text == b; }
    friend bool operator==(const OptionalText &a, const std::optional<QString> &b) {
        return a.has_value() == b.has_value() && (!b || a.m_text == *b);
    }
    // Anything else a QString compares with ("text", a QStringView, ...), as std::optional allows.
    template <class U>
        requires(!std::is_same_v<U, OptionalText> && !std::is_same_v<U, std::nullopt_t> &&
                 !std::is_same_v<U, std::optional<QString>>) &&
                requires(const QString &s, const U &u) { s == u; }
    friend bool operator==(const OptionalText &a, const U &b) {
        return a.has_value() && a.m_text == b;
    }

private:
    // Empty and not null, without an allocation.
    static QString emptyText() { return QString::fromRawData(reinterpret_cast<const QChar *>(u""), 0); }

    QString m_text;
};
static_assert(sizeof(OptionalText) == sizeof(QString));
