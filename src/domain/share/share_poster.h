#pragma once

#include "domain/todo/todo.h"

#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <optional>

class AppLocalizations;

// One row of a share poster.
struct SharePosterItem {
    QString title;  // as stored, not trimmed
    bool completed = false;
    QStringList subtaskTitles;
    friend bool operator==(const SharePosterItem &, const SharePosterItem &) = default;
};

// What one poster shows.
struct SharePosterData {
    static constexpr int kMaxItems = 25;

    QString title;
    std::optional<QString> subtitle;
    std::optional<QString> dateText;
    QList<SharePosterItem> items;  // at most kMaxItems
    int totalCount = 0;            // every todo that passed the filters, also those not shown
    QString downloadLink;
    QString appName;
    QString tagline;
    QString qrCaption;
    std::optional<QString> overflowNote;
    QString emptyText;  // shown in place of rows when there are none
    friend bool operator==(const SharePosterData &, const SharePosterData &) = default;
};

// The poster's link: the download page with the share query for `source` ("todo_list" or
// "daily_report"; inserted as it is).
QString buildShareAppDownloadUrl(const QString &source);

struct SharePosterInput {
    QString title;
    std::optional<QString> subtitle;
    std::optional<QString> dateText;
    QList<Todo> todos;  // in the caller's order
    QString source;
    bool includeSubtasks = true;
    bool includeCompleted = true;
};

// Drops deleted todos (and completed ones when they are not included), keeps the caller's order,
// and takes the first 25 as rows; above 25 the note counts the hidden rows in English and names
// the total in Chinese.
SharePosterData buildSharePosterData(const SharePosterInput &input, const AppLocalizations &texts);
