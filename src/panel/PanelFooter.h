#pragma once

#include <AppLanguage.h>

#include <QList>
#include <QString>
#include <QVariantMap>

// The panel's bottom line: on the left a status (the warning that pastes only reach the
// clipboard, else the key legend that fits the moment or a bar for the marked rows), on the
// right "esc" "Schließen". A pure function of the state it is given; holds nothing. The
// footer reacts to no key itself: its legends describe keys the panel's keyboard handles.
class PanelFooter {
public:
    enum class Status {
        // Pasting into other windows is not possible: the warning and its "Einrichten …".
        pasteWarning,
        // Ctrl is held.
        controlLegend,
        // Two or more rows marked.
        markedBar,
        // Rows marked for the paste stack.
        stackBar,
        defaultLegend,
    };

    // One key hint: the keys as shown (in the interface language's key names) and the label.
    struct Hint {
        QString keys;
        QString label;
        bool operator==(const Hint& other) const = default;
    };

    struct State {
        bool pasteTrusted = true;
        bool controlHeld = false;
        int markedCount = 0;
        int stackCount = 0;
        bool boardShown = false;
        AppLanguage language = AppLanguage::german;
    };

    struct Content {
        Status status = Status::defaultLegend;
        // The bar's symbol and text ("3 ausgewählt"); empty outside the bars.
        QString barSymbol;
        QString barText;
        // The warning's symbol, text and button title; empty outside the warning.
        QString warningSymbol;
        QString warningText;
        QString warningButton;
        QList<Hint> hints;
        // Always "esc" "Schließen".
        Hint closeHint;
    };

    // The first that applies: the warning, the Ctrl legend, the marked-rows bar, the stack
    // bar, the default legend (each legend of the history or of a board).
    static Content build(const State& state);

    // {status, barSymbol, barText, warningSymbol, warningText, warningButton,
    //  hints: [{keys, label}], closeHint: {keys, label}} for the view.
    static QVariantMap toVariantMap(const Content& content);
    static QString statusName(Status status);
};
