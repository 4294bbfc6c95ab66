#pragma once

#include "core/instant.h"
#include "domain/tobbin/tobbin_execution.h"
#include "domain/todo/todo.h"
#include "domain/todo/todo_category.h"

#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtGui/QColor>
#include <cstdint>
#include <optional>

class AppLocalizations;
class TodoController;

// What a todo card shows and offers, worked out from the todo, the user's lists and what the
// page hands the card. The card itself only lays these out.
namespace TodoCardRules {

inline constexpr int kPlainHeight = 72;  // the card and its 4 margin below
inline constexpr int kSubtaskRowHeight = 28;
inline constexpr std::int64_t kNewBadgeWindowMicros = 60'000'000;

// The stage label of a supervisor todo.
QString stageLabel(const AppLocalizations &texts, TobbinExecutionStatus status, bool todoCompleted);
// The meta line in its three parts; `stage` is empty for a todo that is not the supervisor's
// (the card puts the supervisor's badge before it).
struct MetaLine {
    QString listName;
    QString stage;
    QString tail;  // the subtask count when shown, then the update time (with its year when not `now`'s)
    // The parts joined by " · " (what the line reads as, badge aside).
    QString text() const;
};
MetaLine metaLine(const AppLocalizations &texts, const Todo &todo, const QList<TodoCategory> &lists,
                  bool expandSubtasks, const Instant &now);

// 72 without subtask rows, 60 + 28 per row with them; the main row is 68 or 48 high.
int cardHeight(const Todo &todo, bool expandSubtasks);
int mainRowHeight(const Todo &todo, bool expandSubtasks);

// The optional actions the page gave the card (an action not given has no menu entry).
struct CardActions {
    bool startFocus = false;
    bool tobbinResume = false;
    bool tobbinRequeue = false;
    bool tobbinSteer = false;
    bool tobbinInterrupt = false;
    bool tobbinStopQueue = false;
};
// What the page hands a card for this todo: resume and requeue for a paused supervisor todo,
// steer and interrupt for a running one when the page has them, stop for a queued one. The
// completed rows of a grouped list get none.
CardActions actionsFor(const Todo &todo, bool pageCanSteer, bool pageCanInterrupt, bool completedGroupRow);

// The menu's entries by action name ("edit", "moveToCategory", ...), in menu order.
QStringList menuEntries(const Todo &todo, const QList<TodoCategory> &lists, bool tobbinAvailable,
                        const CardActions &actions);
// The lists a todo can move into: every list with a non-blank name, private ones included.
QList<TodoCategory> categoryOptions(const QList<TodoCategory> &lists);
bool canMoveToCategory(const Todo &todo, const QList<TodoCategory> &lists);

// While the "new" tab shows: the time left until it goes (0 when it shows but no timer is due);
// none when the update is more than 60 s away.
std::optional<std::int64_t> newBadgeRemainingMicros(const Instant &updatedAt, const Instant &now);

// The card's colour: the todo's own colour, else its importance variant of its list's colour
// (the accent when the list has none); none for the ordinary card colour.
std::optional<QColor> cardColor(const Todo &todo, const QList<TodoCategory> &lists, const QColor &accent,
                                bool darkSurface);

// What a todo card binds beyond the todo's own fields, for every model whose rows are drawn as
// todo cards (a list page, the supervisor's queue, recently updated, search results).
enum class CardValue {
    cardHeight,
    mainRowHeight,
    metaListName,
    metaStage,
    metaTail,
    showNewBadge,
    newBadgeRemainingMs,  // when the tab goes; 0: no timer
    cardColor,            // invalid for the ordinary card colour
    menuEntries,
};
// What the page around the cards decides.
struct CardContext {
    const AppLocalizations &texts;
    QList<TodoCategory> lists;
    const TodoController *todos = nullptr;
    bool expandSubtasks = false;
    bool tobbinAvailable = false;  // the settings hold at least one worker
    bool canSteer = false;
    bool canInterrupt = false;
    // The text scale: a card and its main row grow with larger text (never below their size).
    double textScale = 1;
};
QVariant cardValue(CardValue value, const Todo &todo, const CardContext &context, bool completedGroupRow = false);

}  // namespace TodoCardRules
