/*
 * Reads and writes the user's templates as one JSON array in the preference store. The
 * asynchronous load only wraps loadNow, so both treat bad input alike: an exception while reading
 * is logged, the stored value is set aside and the list comes back empty. A save replaces the
 * whole array and then waits for the flush.
 */
#include "data/local/todo_user_template_local_store.h"

#include "core/clock.h"
#include "core/json/json_reader.h"
#include "core/log_categories.h"
#include "data/local/preference_salvage.h"
#include "data/local/preference_store.h"
#include "core/app_error.h"

TodoUserTemplateLocalStore::TodoUserTemplateLocalStore(std::shared_ptr<PreferenceStore> store,
                                                       std::shared_ptr<Clock> clock)
    : m_store(std::move(store)), m_clock(clock ? std::move(clock) : Clock::system()) {}

QList<TodoUserTemplate> TodoUserTemplateLocalStore::loadNow() {
    if (!m_store) return {};
    try {
        const auto text = m_store->getString(kKey);
        if (!text) {
            // A value of another type is unreadable too; an absent key is simply empty.
            if (m_store->containsKey(kKey)) throw FormatError(QStringLiteral("templates are not stored as text"));
            return {};
        }
        if (text->isEmpty()) return {};
        const auto doc = JsonDocument::parse(text->toUtf8());
        const JsonValue root = doc->root();
        if (root.isNull()) return {};
        if (!root.isArray()) throw FormatError(QStringLiteral("templates are not a JSON array"));
        QList<TodoUserTemplate> out;
        for (const JsonValue v : root.toArray()) {
            // An exception here abandons the whole list, including the templates already in out.
            // If the second of three elements throws, none is returned; if it merely has an empty
            // title, the other two are.
            TodoUserTemplate t = TodoUserTemplate::fromJson(json::expectObject(v, "template"), *m_clock);
            if (!t.title.isEmpty()) out.append(std::move(t));
        }
        return out;
    } catch (const std::exception &e) {
        qCWarning(lcStorage).noquote() << "Templates could not be read:" << e.what();
        // Setting the value aside can throw too; without this inner try that exception would leave
        // the handler and reach the caller.
        try {
            keepUnreadableValueAside(*m_store, kKey, m_clock->nowUtc());
        } catch (const std::exception &) {
        }
        return {};
    }
}

QCoro::Task<QList<TodoUserTemplate>> TodoUserTemplateLocalStore::load() { co_return loadNow(); }

QCoro::Task<> TodoUserTemplateLocalStore::save(QList<TodoUserTemplate> templates) {
    if (!m_store) co_return;
    try {
        // Encoding finishes before setString is entered, so a list that fails to encode leaves the
        // stored one untouched.
        m_store->setString(kKey, QString::fromUtf8(encodeTodoUserTemplateList(templates)));
    } catch (const std::exception &e) {
        qCWarning(lcStorage).noquote() << "Templates could not be saved:" << e.what();
        co_return;
    }
    co_await m_store->flush();
}
