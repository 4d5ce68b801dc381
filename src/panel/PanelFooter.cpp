/*
 * Decides the footer's content from a state snapshot and converts it into a map for the view.
 * build checks the situations from most to least urgent and returns at the first that applies, so
 * the order of its blocks is the priority rule. Each block sets the status together with the
 * fields that belong to it, and the rest stay at their empty defaults. The hint and counted
 * helpers take German source texts and localize them on the way.
 */
#include "PanelFooter.h"

#include <KeyNames.h>

#include <QVariantList>

namespace {

constexpr Qt::KeyboardModifiers none = Qt::NoModifier;
constexpr Qt::KeyboardModifiers ctrl = Qt::ControlModifier;
constexpr Qt::KeyboardModifiers alt = Qt::AltModifier;
constexpr Qt::KeyboardModifiers shift = Qt::ShiftModifier;

// The keys in the interface language's key names ("Strg+B"), glyphs as they stand.
PanelFooter::Hint hint(Qt::KeyboardModifiers modifiers, const QString& key, const char* label,
                       AppLanguage language) {
    // Only the label is localized here; the key is handed to KeyNames as given, so a key that is a
    // word has to be translated by the caller.
    return {KeyNames::shortcut(modifiers, key, language),
            localized(QString::fromUtf8(label), language)};
}

// The format is localized before the number goes in, because the lookup needs the text with its
// placeholder. A count of 3 turns "%lld im Stapel" into "3 im Stapel" in German.
QString counted(const char* format, int count, AppLanguage language) {
    return localized(QString::fromUtf8(format), language)
        .replace(QStringLiteral("%lld"), QString::number(count));
}

}  // namespace

PanelFooter::Content PanelFooter::build(const State& state) {
    const AppLanguage l = state.language;
    Content content;
    // Filled before the first early return, so every status carries it.
    content.closeHint = {QStringLiteral("esc"), localized(QStringLiteral("Schließen"), l)};
    // Outranks everything else: even with Ctrl held or rows marked, only the warning and the close
    // hint are filled and the hint list stays empty.
    if (!state.pasteTrusted) {
        content.status = Status::pasteWarning;
        content.warningSymbol = QStringLiteral("exclamationmark.triangle.fill");
        content.warningText = localized(
            QStringLiteral("Direkt-Einfügen inaktiv – ↩ legt den Inhalt in die Zwischenablage"),
            l);
        content.warningButton = localized(QStringLiteral("Einrichten …"), l);
        return content;
    }
    const QString quick = QStringLiteral("1–9");
    // Holding Ctrl covers the marked and stack bars for as long as it lasts. With 3 rows marked,
    // the legend shows while the key is down and the bar returns in the next state without it.
    if (state.controlHeld) {
        content.status = Status::controlLegend;
        content.hints.append(hint(ctrl, quick, "Schnell einfügen", l));
        content.hints.append(hint(ctrl, QStringLiteral("B"), "Board", l));
        if (state.boardShown) {
            content.hints.append(hint(ctrl, QStringLiteral("N"), "Neu", l));
            content.hints.append(hint(ctrl, QStringLiteral("E"), "Bearbeiten", l));
        } else {
            content.hints.append(hint(ctrl, QStringLiteral("P"), "Pinnen", l));
        }
        content.hints.append(hint(ctrl, QStringLiteral("Z"), "Rückgängig", l));
        content.hints.append(hint(ctrl, QStringLiteral("⌫"), "Löschen", l));
        return content;
    }
    // A single marked row is not enough for this bar. With markedCount 1 and stackCount 2 the
    // stack bar below is shown.
    if (state.markedCount >= 2) {
        content.status = Status::markedBar;
        content.barSymbol = QStringLiteral("checkmark.circle.fill");
        content.barText = counted("%lld ausgewählt", state.markedCount, l);
        content.hints.append(hint(none, QStringLiteral("↩"), "Zusammen", l));
        content.hints.append(hint(alt, QStringLiteral("↩"), "Nacheinander", l));
        content.hints.append(hint(ctrl, QStringLiteral("K"), "Aktionen", l));
        content.hints.append(hint(ctrl, QStringLiteral("B"), "In Board", l));
        return content;
    }
    if (state.stackCount > 0) {
        content.status = Status::stackBar;
        content.barSymbol = QStringLiteral("square.stack.3d.up.fill");
        content.barText = counted("%lld im Stapel", state.stackCount, l);
        content.hints.append(hint(alt, QStringLiteral("↩"), "Stapel starten", l));
        content.hints.append(hint(ctrl, QStringLiteral("␣"), "Aus-/Abwählen", l));
        return content;
    }
    content.status = Status::defaultLegend;
    content.hints.append(hint(none, QStringLiteral("↩"), "Einfügen", l));
    // Boards and history share the paste and view hints but differ in the rest: a board offers
    // creating, editing and sorting, the history paste variants, actions and selection.
    if (state.boardShown) {
        content.hints.append(hint(none, QStringLiteral("␣"), "Ansehen", l));
        content.hints.append(hint(ctrl, QStringLiteral("N"), "Neu", l));
        content.hints.append(hint(ctrl, QStringLiteral("E"), "Bearbeiten", l));
        content.hints.append(hint(alt, QStringLiteral("↑↓"), "Sortieren", l));
    } else {
        content.hints.append(hint(ctrl, QStringLiteral("↩"), "Einfügen + offen", l));
        content.hints.append(hint(none, QStringLiteral("␣"), "Ansehen", l));
        content.hints.append(hint(ctrl, QStringLiteral("K"), "Aktionen", l));
        content.hints.append(hint(ctrl, QStringLiteral("B"), "Board", l));
        content.hints.append(
            hint(ctrl | shift, localized(QStringLiteral("Klick"), l), "Auswahl", l));
    }
    return content;
}

// These names form the map's status entry, so they are part of what the view receives; a new
// status needs its own case here, or it arrives as an empty string.
QString PanelFooter::statusName(Status status) {
    switch (status) {
    case Status::pasteWarning: return QStringLiteral("pasteWarning");
    case Status::controlLegend: return QStringLiteral("controlLegend");
    case Status::markedBar: return QStringLiteral("markedBar");
    case Status::stackBar: return QStringLiteral("stackBar");
    case Status::defaultLegend: return QStringLiteral("defaultLegend");
    }
    return {};
}

QVariantMap PanelFooter::toVariantMap(const Content& content) {
    const auto hintMap = [](const Hint& hint) {
        return QVariantMap{{QStringLiteral("keys"), hint.keys},
                           {QStringLiteral("label"), hint.label}};
    };
    QVariantList hints;
    for (const Hint& hint : content.hints) {
        hints.append(hintMap(hint));
    }
    // Every key is present whatever the status. Fields that do not apply arrive as empty strings
    // or an empty list, so status tells which of them matter.
    return {
        {QStringLiteral("status"), statusName(content.status)},
        {QStringLiteral("barSymbol"), content.barSymbol},
        {QStringLiteral("barText"), content.barText},
        {QStringLiteral("warningSymbol"), content.warningSymbol},
        {QStringLiteral("warningText"), content.warningText},
        {QStringLiteral("warningButton"), content.warningButton},
        {QStringLiteral("hints"), hints},
        {QStringLiteral("closeHint"), hintMap(content.closeHint)},
    };
}
