#pragma once

// The symbol a kind or date filter shows with, in the search header's filter chips and in the
// filter suggestions alike.

#include <ClipItemKind.h>
#include <DateFilter.h>

#include <QString>

namespace PanelFilterSymbols {

inline QString forKind(ClipItemKind kind) {
    switch (kind) {
    case ClipItemKind::text: return QStringLiteral("text.alignleft");
    case ClipItemKind::richText: return QStringLiteral("textformat");
    case ClipItemKind::url: return QStringLiteral("link");
    case ClipItemKind::image: return QStringLiteral("photo");
    case ClipItemKind::file: return QStringLiteral("doc");
    case ClipItemKind::color: return QStringLiteral("paintpalette");
    }
    return {};
}

inline QString forDate(DateFilter filter) {
    switch (filter) {
    case DateFilter::today: return QStringLiteral("sun.max");
    case DateFilter::yesterday: return QStringLiteral("moon");
    case DateFilter::week: return QStringLiteral("calendar");
    case DateFilter::month: return QStringLiteral("calendar.badge.clock");
    }
    return {};
}

}  // namespace PanelFilterSymbols
