#pragma once

#include "domain/todo/chunked_todos.h"
#include "domain/todo/todo.h"

#include <QtCore/QFuture>
#include <QtCore/QList>
#include <QtCore/QString>
#include <QCoro/QCoroTask>
#include <functional>
#include <memory>
#include <optional>

class PreferenceStore;
class SerialBackgroundQueue;

// The current owner's whole todo list, tombstones included, as one compact JSON array under
// "todos.v1".
//
// A list of 10,000 todos is over 10 MB of text, and it is saved after every change, so encoding
// and decoding run on a background thread; only the hand-over to the preference store (whose own
// writer puts it on disk) happens on the caller's thread. Saves take effect in call order: when
// an older save finishes encoding after a newer one, it is dropped.
class TodoLocalStore {
public:
    static const QString kPreferenceKey;     // "todos.v1"
    static const QString kUnreadablePrefix;  // "todos.v1.unreadable.": texts kept aside
    static const QString kDescriptionKey;    // "todos.v1.description"

    // A small text made from the whole list (what the first screens show of it), stored beside
    // the list so that a start can show those screens before the list is decoded. Runs on the
    // encoding thread.
    using Describe = std::function<QByteArray(const ChunkedTodos &)>;

    explicit TodoLocalStore(std::shared_ptr<PreferenceStore> preferences);
    ~TodoLocalStore();

    // An absent key is an empty list. A text that is not a JSON array of readable todos makes the
    // load fail with that error; before failing, the text is copied to "todos.v1.unreadable.<UTC
    // ISO time>" so the next save cannot destroy it. A load waits for the saves started before it.
    // `decoded` runs on the decoding thread with the list before the load answers: work over the
    // whole list that the first screens need, done while the UI thread makes them. A list stored
    // without a description (by an earlier version) gets one from `describe`.
    QCoro::Task<ChunkedTodos> load(std::function<void(const ChunkedTodos &)> decoded = {}, Describe describe = {});
    // Completes once the text is on disk. The list the store holds already (the very list last
    // loaded or saved, not merely an equal one) is not written again. `describe` makes the
    // description stored with it (none: the list is stored without one).
    QCoro::Task<> save(ChunkedTodos todos, Describe describe = {});
    // The description stored with the stored list; none when it has none.
    std::optional<QByteArray> storedDescription() const;

    // Test hook: loads that start while `until` runs wait for it before they read (none: no wait).
    static void holdLoadsForTesting(std::optional<QFuture<void>> until);
    // Test hook: saves that start while `until` runs wait for it before they write (none: no wait).
    static void holdSavesForTesting(std::optional<QFuture<void>> until);

private:
    class Saves;
    std::shared_ptr<PreferenceStore> m_preferences;
    std::shared_ptr<Saves> m_saves;
    std::shared_ptr<SerialBackgroundQueue> m_worker;
};
