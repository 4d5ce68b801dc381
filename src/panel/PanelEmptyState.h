#pragma once

#include <AppLanguage.h>

#include <QString>
#include <QVariantMap>
#include <optional>

// What the list area shows when it has no rows: a symbol, a title and a hint that depend on
// whether a search is typed and on the section. Filter tokens play no part. A pure function;
// holds nothing.
class PanelEmptyState {
public:
    struct Content {
        QString symbol;
        QString title;
        QString hint;
        bool operator==(const Content& other) const = default;
    };

    // None while the list has rows. A query counts as typed exactly as it stands: a lone
    // space or "/" is a query.
    static std::optional<Content> build(int rowCount, const QString& query, bool boardShown,
                                        AppLanguage language);

    // {symbol, title, hint}, or an empty map for none.
    static QVariantMap toVariantMap(const std::optional<Content>& content);
};
