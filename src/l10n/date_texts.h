#pragma once

#include "core/instant.h"

#include <QtCore/QString>

namespace date_texts {

// A past or coming moment on a card or a row, in local time: "3月7日 09:05" / "3/7 09:05", with the
// year ("2025年12月28日 09:05" / "12/28/2025 09:05") when it is not the year of `now`, so that a
// date of last December does not read as a coming one.
QString dayAndTime(const Instant &at, const Instant &now, bool chinese);

}  // namespace date_texts
