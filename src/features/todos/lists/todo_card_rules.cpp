#include "features/todos/lists/todo_card_rules.h"

#include "application/state/lists_controller.h"
#include "application/state/todo_controller.h"
#include "core/app_theme.h"
#include "core/clock.h"
#include "core/todo_colors.h"
#include "l10n/app_localizations.h"
#include "l10n/date_texts.h"

#include <algorithm>
#include <cstdlib>

namespace TodoCardRules {

namespace {
const QString kSeparator = QStringLiteral(" · ");

// The page's clock where it has one, for the year a date leaves out.
Instant nowOf(const CardContext &context) { return context.todos ? context.todos->now() : Clock::system()->now(); }
}  // namespace

QString stageLabel(const AppLocalizations &texts, TobbinExecutionStatus status, bool todoCompleted) {
    switch (status) {
    case TobbinExecutionStatus::waiting: return texts.text(QStringLiteral("cardStageWaiting"));
    case TobbinExecutionStatus::queued: return texts.text(QStringLiteral("cardStageQueued"));
    case TobbinExecutionStatus::running: return texts.text(QStringLiteral("cardStageRunning"));
    case TobbinExecutionStatus::completed:
        return texts.text(todoCompleted ? QStringLiteral("cardStageCompleted") : QStringLiteral("cardStageReview"));
    case TobbinExecutionStatus::failed: return texts.text(QStringLiteral("cardStageFailed"));
    case TobbinExecutionStatus::requiresAttention: return texts.text(QStringLiteral("cardStageAttention"));
    }
    // Reached only by a value that matches none of the cases; MetaLine::text() leaves an empty
    // stage out.
    return {};
}


QString MetaLine::text() const {
    QStringList parts{listName};
    // Skipping an empty stage avoids two separators in a row between the list name and the tail.
    if (!stage.isEmpty()) parts.append(stage);
    parts.append(tail);
    return parts.join(kSeparator);
}

namespace {
// The parts of the meta line, each on its own: a card reads them as three roles.
QString metaStage(const AppLocalizations &texts, const Todo &todo) {
    if (!todo.isTobbinTask) return {};
    QString stage = stageLabel(texts, tobbinExecutionStatusFromRaw(todo.tobbinExecutionStatus()),
                               todo.status == TodoStatus::completed);
    if (todo.tobbinPaused()) stage += kSeparator + texts.text(QStringLiteral("cardPaused"));
    return stage;
}
QString metaTail(const AppLocalizations &texts, const Todo &todo, bool expandSubtasks, const Instant &now) {
    QStringList tail;
    // Expanded cards have a row for each subtask, so the count appears only while those rows are
    // hidden. The update time follows in both cases, so the tail has at least that part.
    if (todo.hasSubtasks() && !expandSubtasks)
        tail.append(texts.text(QStringLiteral("cardSubtasks"),
                               {{QStringLiteral("done"), QString::number(todo.completedSubtaskCount())},
                                {QStringLiteral("total"), QString::number(todo.subtaskCount())}}));
    tail.append(date_texts::dayAndTime(todo.updatedAt, now, texts.isChinese()));
    return tail.join(kSeparator);
}
}  // namespace

MetaLine metaLine(const AppLocalizations &texts, const Todo &todo, const QList<TodoCategory> &lists,
                  bool expandSubtasks, const Instant &now) {
    return {TodoCategoryListX::displayNameForId(lists, todo.categoryId, texts), metaStage(texts, todo),
            metaTail(texts, todo, expandSubtasks, now)};
}

int cardHeight(const Todo &todo, bool expandSubtasks) {
    if (!expandSubtasks || !todo.hasSubtasks()) return kPlainHeight;
    return 60 + kSubtaskRowHeight * int(todo.subtaskCount());
}

// Tests the same condition as cardHeight(); if only one of them changed, the main row would no
// longer fit the card's total height.
int mainRowHeight(const Todo &todo, bool expandSubtasks) { return expandSubtasks && todo.hasSubtasks() ? 48 : 68; }

CardActions actionsFor(const Todo &todo, bool pageCanSteer, bool pageCanInterrupt, bool completedGroupRow) {
    // startFocus is not decided here and stays false; menuEntries() offers it only when its caller
    // has set the flag.
    CardActions actions;
    if (!todo.isTobbinTask || completedGroupRow) return actions;
    const bool running = todo.tobbinExecutionStatus() == u"running";
    // Only once the paused run has stopped: while it still goes, either would queue a second run.
    actions.tobbinResume = actions.tobbinRequeue = todo.tobbinPaused() && !running;
    actions.tobbinSteer = running && pageCanSteer;
    actions.tobbinInterrupt = running && pageCanInterrupt;
    actions.tobbinStopQueue = TodoController::tobbinGroupOf(todo) == TobbinQueueGroup::queued;
    return actions;
}

QStringList menuEntries(const Todo &todo, const QList<TodoCategory> &lists, bool tobbinAvailable,
                        const CardActions &actions) {
    QStringList out{QStringLiteral("edit")};
    const bool closed = todo.status == TodoStatus::completed || todo.status == TodoStatus::archived;
    if (actions.startFocus && !todo.isTobbinTask && !closed) out.append(QStringLiteral("startFocus"));
    if (canMoveToCategory(todo, lists)) out.append(QStringLiteral("moveToCategory"));
    if (todo.isTobbinTask)
        out.append(QStringLiteral("moveToPersonal"));
    else if (tobbinAvailable)
        out.append(QStringLiteral("moveToTobbin"));
    if (todo.isTobbinTask) {
        // Exactly one of these three is added, and interrupt wins over stop. With no flags set, as
        // for the rows of a completed group, it is queueExecution.
        if (actions.tobbinInterrupt)
            out.append(QStringLiteral("tobbinInterrupt"));
        else if (actions.tobbinStopQueue)
            out.append(QStringLiteral("tobbinStopQueue"));
        else
            out.append(QStringLiteral("queueExecution"));
    }
    if (actions.tobbinResume) out.append(QStringLiteral("tobbinResume"));
    if (actions.tobbinRequeue) out.append(QStringLiteral("tobbinRequeue"));
    if (actions.tobbinSteer) out.append(QStringLiteral("tobbinSteer"));
    out.append({QStringLiteral("addToTemplates"), QStringLiteral("delete")});
    return out;
}

QList<TodoCategory> categoryOptions(const QList<TodoCategory> &lists) {
    QList<TodoCategory> out;
    for (const TodoCategory &list : lists)
        if (!list.name.trimmed().isEmpty()) out.append(list);
    return out;
}

bool canMoveToCategory(const Todo &todo, const QList<TodoCategory> &lists) {
    for (const TodoCategory &list : categoryOptions(lists))
        if (list.id != todo.categoryId) return true;
    return false;
}

std::optional<std::int64_t> newBadgeRemainingMicros(const Instant &updatedAt, const Instant &now) {
    // The distance counts in both directions, so an update stamped slightly ahead of this clock
    // still qualifies: 10 s ahead leaves 50 s, just as 10 s ago does. At exactly 60 s the result
    // is 0, and only beyond that is it empty.
    const std::int64_t age = std::llabs(now.microsSinceEpoch() - updatedAt.microsSinceEpoch());
    if (age > kNewBadgeWindowMicros) return std::nullopt;
    return kNewBadgeWindowMicros - age;
}

std::optional<QColor> cardColor(const Todo &todo, const QList<TodoCategory> &lists, const QColor &accent,
                                bool darkSurface) {
    QColor base = accent;
    if (const std::optional<TodoCategory> list = TodoCategoryListX::categoryById(lists, todo.categoryId))
        if (const std::optional<QColor> colour = TodoBackgroundColorId::colorForId(list->backgroundColorId))
            base = *colour;
    return TodoBackgroundColorId::todoColorFor(todo.backgroundColorId, base, darkSurface);
}

QVariant cardValue(CardValue value, const Todo &todo, const CardContext &context, bool completedGroupRow) {
    switch (value) {
    // Scales below 1 are raised to 1: at 1.5 a plain card is 72 * 1.5 = 108 high, at 0.8 it stays
    // 72.
    case CardValue::cardHeight: return qRound(cardHeight(todo, context.expandSubtasks) * std::max(1.0, context.textScale));
    case CardValue::mainRowHeight:
        return qRound(mainRowHeight(todo, context.expandSubtasks) * std::max(1.0, context.textScale));
    case CardValue::metaListName: return TodoCategoryListX::displayNameForId(context.lists, todo.categoryId, context.texts);
    case CardValue::metaStage: return metaStage(context.texts, todo);
    case CardValue::metaTail: return metaTail(context.texts, todo, context.expandSubtasks, nowOf(context));
    case CardValue::showNewBadge: return context.todos && context.todos->isNewBadgeVisible(todo);
    case CardValue::newBadgeRemainingMs: {
        if (!context.todos) return 0;
        const auto remaining = newBadgeRemainingMicros(todo.updatedAt, context.todos->now());
        // Rounds up to whole milliseconds, so a timer set from it does not fire before the window
        // ends: 1500 microseconds become 2 ms. The largest result, 60000, fits an int easily.
        return remaining ? int((*remaining + 999) / 1000) : 0;
    }
    case CardValue::cardColor: {
        // Lightness runs from 0 to 1, so a page background below the middle counts as a dark
        // surface.
        const auto colour = cardColor(todo, context.lists, AppTheme::instance()->accent(),
                                      AppTheme::instance()->pageBackground().lightnessF() < 0.5);
        return colour ? QVariant(*colour) : QVariant();
    }
    // The one value that depends on completedGroupRow, which makes actionsFor() return no optional
    // actions.
    case CardValue::menuEntries:
        return menuEntries(todo, context.lists, context.tobbinAvailable,
                           actionsFor(todo, context.canSteer, context.canInterrupt, completedGroupRow));
    }
    return {};
}

}  // namespace TodoCardRules
