#include "domain/share/share_poster.h"

#include "core/app_constants.h"
#include "l10n/app_localizations.h"

QString buildShareAppDownloadUrl(const QString &source) {
    return AppConstants::webSiteBase() + QStringLiteral("/download/?utm_source=share_card&utm_medium=") + source +
           QStringLiteral("&flavor=cn");
}

SharePosterData buildSharePosterData(const SharePosterInput &input, const AppLocalizations &texts) {
    SharePosterData data;
    data.title = input.title;
    data.subtitle = input.subtitle;
    data.dateText = input.dateText;
    for (const Todo &todo : input.todos) {
        if (todo.isDeleted()) continue;
        const bool completed = todo.status == TodoStatus::completed;
        if (completed && !input.includeCompleted) continue;
        ++data.totalCount;
        if (data.items.size() >= SharePosterData::kMaxItems) continue;
        SharePosterItem item{todo.title, completed, {}};
        if (input.includeSubtasks)
            for (const TodoSubtask &subtask : todo.subtasks) item.subtaskTitles.append(subtask.title);
        data.items.append(item);
    }
    data.downloadLink = buildShareAppDownloadUrl(input.source);
    data.appName = texts.text(QStringLiteral("sharePosterAppName"));
    data.tagline = texts.text(QStringLiteral("sharePosterTagline"));
    data.qrCaption = texts.text(QStringLiteral("sharePosterQrCaption"));
    data.emptyText = texts.text(QStringLiteral("sharePosterEmpty"));
    if (data.totalCount > SharePosterData::kMaxItems) {
        const int counted = texts.isChinese() ? data.totalCount : data.totalCount - SharePosterData::kMaxItems;
        data.overflowNote =
            texts.text(QStringLiteral("sharePosterOverflow"), {{QStringLiteral("n"), QString::number(counted)}});
    }
    return data;
}
