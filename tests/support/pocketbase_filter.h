#pragma once

#include <QtCore/QJsonValue>
#include <QtCore/QString>
#include <functional>
#include <memory>
#include <optional>

// The filter language of a PocketBase server, as far as the emulator needs it: comparisons
// (=, !=, >, >=, <, <=, ~, !~ and their ?-prefixed any-of forms), && and || (&& binds tighter),
// parentheses, quoted texts ('' or "", only \' or \" unescaped inside), numbers, true, false, null,
// and identifiers. Quoted texts end at the first matching quote that no backslash precedes, as on
// the server, so the emulator fails the same way a server would on badly quoted values.
class PocketBaseFilter {
public:
    // What an identifier stands for on one row; nullopt for an unknown field.
    struct Operand {
        QJsonValue value;
        bool numeric = false;  // a number field (compared as numbers)
    };
    using Resolver = std::function<std::optional<Operand>(const QString &identifier)>;

    // Throws std::invalid_argument with a reason for a filter that does not parse.
    static PocketBaseFilter parse(const QString &text);

    PocketBaseFilter();
    ~PocketBaseFilter();
    PocketBaseFilter(PocketBaseFilter &&) noexcept;
    PocketBaseFilter &operator=(PocketBaseFilter &&) noexcept;

    bool isEmpty() const { return !m_root; }
    // Throws std::invalid_argument for an identifier the resolver does not know.
    bool matches(const Resolver &resolve) const;

    struct Node;

private:
    std::unique_ptr<Node> m_root;
};
