#pragma once

#include <AppLanguage.h>

#include <QList>
#include <QString>
#include <optional>

class PanelModel;

// One action offered for the selected row's text: its title (in the interface language), its
// symbol, and what a click does with the text captured when the list was made.
struct QuickAction {
    enum class Kind {
        paste,          // pastes `text` as a new plain-text clip, the panel hides
        draft,          // opens `text` in the edit-before-paste window
        formattedJSON,  // opens the formatted JSON of `text` there (nothing when it cannot be)
        colorAsRGB,     // pastes the colour of `text` in rgb() notation
        reply,          // opens the reply composer for the message `text`
        sortedLines,    // opens the non-empty lines of `text` sorted
        uniqueLines,    // opens the lines of `text` without repeats
        summary,        // starts the AI task that summarises `text`
    };

    QString title;
    QString symbol;
    Kind kind = Kind::paste;
    QString text;

    bool operator==(const QuickAction& other) const = default;
};

// The quick actions of a text, in the order the preview shows them (it shows the first three):
// calculation, timestamp, Base64, percent-decoding, tracking removal, JSON, colour, reply, the
// e-mail addresses, the links; the two line actions only when none of these applies; the AI
// summary only while the AI is on and it would still be among the first three.
//
// The extractors are skipped for texts of more than kMaxExtractedCharacters characters; the
// other converters bound their own work (SmartActions), so a megabyte text costs little.
//
// Main thread for run(); forText() is pure.
class PanelQuickActions {
public:
    static constexpr qsizetype kMaxExtractedCharacters = 20000;
    // A longer text is offered the summary.
    static constexpr qsizetype kSummaryMinimumCharacters = 400;

    // None for a row without plain text (images, files).
    static QList<QuickAction> forText(const std::optional<QString>& text, bool aiOn,
                                      AppLanguage language);
    // Hands the action to the panel's opener for its kind.
    static void run(const QuickAction& action, PanelModel& model);
};
