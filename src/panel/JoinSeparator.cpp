/*
 * Turns each separator into its stored name, its display label, its one-line sample and the joined
 * text. The stored names come from one switch, which the reverse lookup searches, so both
 * directions agree. The sample is made by the real join, so it shows what a paste would give. The
 * functions keep no state and can be called in any order.
 */
#include "JoinSeparator.h"

#include <AppLanguage.h>

namespace JoinSeparators {

QString rawValue(JoinSeparator separator) {
    switch (separator) {
    case JoinSeparator::newline: return QStringLiteral("newline");
    case JoinSeparator::comma: return QStringLiteral("comma");
    case JoinSeparator::space: return QStringLiteral("space");
    case JoinSeparator::bullets: return QStringLiteral("bullets");
    case JoinSeparator::numbered: return QStringLiteral("numbered");
    case JoinSeparator::semicolon: return QStringLiteral("semicolon");
    case JoinSeparator::tabs: return QStringLiteral("tabs");
    }
    // Reached only by a value outside the enumerators; it then counts as newline, as in join.
    return QStringLiteral("newline");
}

// Searches kAll, so a new separator missing there is not found even if rawValue names it. The
// comparison is exact: "comma" matches, "Comma" gives none.
std::optional<JoinSeparator> fromRaw(const QString& raw) {
    for (const JoinSeparator separator : kAll) {
        if (rawValue(separator) == raw) {
            return separator;
        }
    }
    return std::nullopt;
}

QString join(const QStringList& items, JoinSeparator separator) {
    switch (separator) {
    case JoinSeparator::newline: return items.join(QLatin1Char('\n'));
    case JoinSeparator::comma: return items.join(QStringLiteral(", "));
    case JoinSeparator::space: return items.join(QLatin1Char(' '));
    case JoinSeparator::semicolon: return items.join(QStringLiteral("; "));
    case JoinSeparator::tabs: return items.join(QLatin1Char('\t'));
    case JoinSeparator::bullets:
    case JoinSeparator::numbered: {
        QStringList lines;
        lines.reserve(items.size());
        // A prefix also goes before a single item or an empty one. Numbered "a", "b" becomes "1.
        // a\n2. b".
        for (qsizetype i = 0; i < items.size(); ++i) {
            const QString prefix = separator == JoinSeparator::bullets
                                       ? QStringLiteral("• ")
                                       : QString::number(i + 1) + QStringLiteral(". ");
            lines.append(prefix + items[i]);
        }
        return lines.join(QLatin1Char('\n'));
    }
    }
    return items.join(QLatin1Char('\n'));
}

QString label(JoinSeparator separator) {
    switch (separator) {
    case JoinSeparator::newline: return localized(QStringLiteral("Neue Zeile"));
    case JoinSeparator::comma: return localized(QStringLiteral("Komma"));
    case JoinSeparator::space: return localized(QStringLiteral("Leerzeichen"));
    case JoinSeparator::bullets: return localized(QStringLiteral("Bullet-Liste"));
    case JoinSeparator::numbered: return localized(QStringLiteral("Nummerierte Liste"));
    case JoinSeparator::semicolon: return localized(QStringLiteral("Semikolon"));
    case JoinSeparator::tabs: return localized(QStringLiteral("Tab (Tabellen-Spalten)"));
    }
    return QString();
}

QString preview(JoinSeparator separator) {
    QString sample = join({localized(QStringLiteral("Eins")), localized(QStringLiteral("Zwei"))},
                          separator);
    // Replaced after joining, so numbered shows as "1. Eins ⏎ 2. Zwei" in German.
    sample.replace(QLatin1Char('\n'), QStringLiteral(" ⏎ "));
    sample.replace(QLatin1Char('\t'), QStringLiteral(" ⇥ "));
    return sample;
}

}  // namespace JoinSeparators
