#pragma once

#include <QtCore/QString>
#include <functional>
#include <memory>
#include <optional>

// The filter language of a PocketBase server, as far as the emulator needs it: comparisons
// (=, !=, >, >=, <, <=, ~, !~ and their ?-prefixed any-of forms), && and || (&& binds tighter),
// parentheses, quoted texts ('' or "", only \' or \" unescaped inside), numbers, true, false, null,
// and identifiers. Quoted texts end at the first matching quote that no backslash precedes, as on
// the server, so the emulator fails the same way a server would on badly quoted values.
//
// Parse once, bind identifiers to slots once, then test many rows cheaply.
class PocketBaseFilter {
public:
    // One side of a comparison: a text, or a number when `numeric`.
    struct Operand {
        QString text;
        double number = 0;
        bool numeric = false;
    };

    // Throws std::invalid_argument with a reason for a filter that does not parse.
    static PocketBaseFilter parse(const QString &text);

    PocketBaseFilter();
    ~PocketBaseFilter();
    PocketBaseFilter(PocketBaseFilter &&) noexcept;
    PocketBaseFilter &operator=(PocketBaseFilter &&) noexcept;

    bool isEmpty() const { return !m_root; }
    // Gives every identifier a slot number (negative: unknown, which throws std::invalid_argument),
    // or a fixed value (such as @request.auth.id) through `constant`.
    void bind(const std::function<int(const QString &identifier)> &slotOf,
              const std::function<std::optional<Operand>(const QString &identifier)> &constant = {});
    // Whether a row whose slots `valueAt` reads passes.
    bool matches(const std::function<Operand(int slot)> &valueAt) const;

    struct Node;

private:
    std::unique_ptr<Node> m_root;
};
