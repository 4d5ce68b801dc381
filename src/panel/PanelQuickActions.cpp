/*
 * Turns a clip's text into suggested actions and carries out the chosen one. forText() runs a
 * series of detectors over the text and appends an entry for each that answers, so the order of
 * the checks is the order of the entries; the line actions and the summary come last because they
 * depend on what was found before. An entry holds either a finished result, which run() passes on,
 * or the source text, which the model converts once the entry is run.
 */
#include "PanelQuickActions.h"

#include "PanelModel.h"

#include <ColorString.h>
#include <LineHelpers.h>
#include <MessageDetectors.h>
#include <SmartActions.h>
#include <TextHelpers.h>

#include <QLocale>

namespace {

// Fills each "%@" of a title that is already translated, so a translation can place the value
// where its grammar needs it. Unlike arg(), it leaves a "%1" inside the value alone.
QString filled(const QString& format, const QString& value) {
    QString text = format;
    return text.replace(QStringLiteral("%@"), value);
}

// The digits come out without group separators in every language: 1200 becomes "1200".
QString filled(const QString& format, qint64 value) {
    QString text = format;
    return text.replace(QStringLiteral("%lld"), QString::number(value));
}

// The lines of a list made by the extractors, counted as the list split at "\n".
qsizetype lineCount(const QString& list) {
    // "a\nb" has one break and counts as 2. A text without a break counts as 1, so callers ask
    // only once an extractor has returned a list.
    return list.count(QLatin1Char('\n')) + 1;
}

// Whether nonEmptyLines would give two lines or more; stops at the second.
bool hasTwoNonEmptyLines(const QString& text) {
    // Counts only the lines already closed by a break; the last line is added at the return.
    int lines = 0;
    bool lineHasContent = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        char32_t scalar = text[i].unicode();
        // Joins a surrogate pair into one scalar and skips its second half, so the tests below see
        // whole characters.
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            scalar = QChar::surrogateToUcs4(text[i], text[i + 1]);
            ++i;
        }
        if (TextHelpers::isLineBreak(scalar)) {
            // A break directly after another finds no content, so blank lines add nothing.
            if (lineHasContent && ++lines >= 2) return true;
            lineHasContent = false;
        } else if (!TextHelpers::isSpaceOrTab(scalar)) {
            lineHasContent = true;
        }
    }
    // The last line has no break behind it. "a\n\nb" arrives here with lines at 1 and content
    // pending, which makes two; "a\n" arrives with nothing pending and gives false.
    return lineHasContent && lines + 1 >= 2;
}

}  // namespace

QList<QuickAction> PanelQuickActions::forText(const std::optional<QString>& maybeText, bool aiOn,
                                              AppLanguage language) {
    QList<QuickAction> actions;
    if (!maybeText) {
        return actions;
    }
    const QString& t = *maybeText;
    const auto text = [language](const char* key) {
        return localized(QString::fromUtf8(key), language);
    };
    using Kind = QuickAction::Kind;

    // The same string goes into the title and the payload, so what is pasted is what the title
    // showed: a result of "5" reads "= 5 einfügen" in German and pastes "5".
    if (const auto result = SmartActions::evaluateCalculation(t)) {
        actions.append({filled(text("= %@ einfügen"), *result), QStringLiteral("equal.circle"),
                        Kind::paste, *result});
    }
    if (const auto date = SmartActions::unixTimestampToDateText(t)) {
        actions.append({filled(text("%@ einfügen"), *date), QStringLiteral("clock"), Kind::paste,
                        *date});
    }
    if (const auto decoded = SmartActions::base64DecodedText(t)) {
        actions.append({text("Base64 dekodieren"), QStringLiteral("lock.open"), Kind::draft,
                        *decoded});
    }
    if (const auto decoded = SmartActions::percentDecoded(t)) {
        actions.append({text("URL dekodiert einfügen"), QStringLiteral("link"), Kind::paste,
                        *decoded});
    }
    if (const auto cleaned = SmartActions::removeTrackingParameters(t)) {
        actions.append({text("Ohne Tracking einfügen"), QStringLiteral("link.badge.plus"),
                        Kind::paste, *cleaned});
    }
    // Keeps the source text; the formatting is left to the model when the entry is run.
    if (SmartActions::isJSON(t)) {
        actions.append({text("JSON formatieren"), QStringLiteral("curlybraces"),
                        Kind::formattedJSON, t});
    }
    // The rgb() form is computed here for the title only. The payload stays the original text,
    // which the model converts again.
    if (const auto color = parseColorString(t)) {
        actions.append({filled(text("Als %@"), formatColorRGB(color->red, color->green,
                                                               color->blue, color->alpha)),
                        QStringLiteral("paintpalette"), Kind::colorAsRGB, t});
    }
    if (aiOn && MessageDetectors::looksLikeEmail(t)) {
        actions.append({text("Antwort verfassen"), QStringLiteral("arrowshape.turn.up.left"),
                        Kind::reply, t});
    }
    // A text of exactly kMaxExtractedCharacters is still searched; one character more is not.
    const bool extractable = !TextHelpers::hasMoreCharactersThan(t, kMaxExtractedCharacters);
    if (extractable) {
        if (const auto list = SmartActions::extractEmailAddresses(t)) {
            // A single address gets no entry, and the same holds for a single link below.
            if (const qsizetype n = lineCount(*list); n >= 2) {
                actions.append({filled(text("%lld E-Mail-Adressen"), n),
                                QStringLiteral("envelope"), Kind::draft, *list});
            }
        }
        if (const auto list = SmartActions::extractLinks(t)) {
            if (const qsizetype n = lineCount(*list); n >= 2) {
                actions.append({filled(text("%lld Links extrahieren"), n),
                                QStringLiteral("link.circle"), Kind::draft, *list});
            }
        }
    }
    // Has to follow every check above, since it asks whether any of them added an entry, and
    // precede the summary, which counts these two.
    if (actions.isEmpty() && hasTwoNonEmptyLines(t)) {
        actions.append({text("Zeilen sortieren"), QStringLiteral("arrow.up.arrow.down"),
                        Kind::sortedLines, t});
        actions.append({text("Duplikate entfernen"),
                        QStringLiteral("rectangle.compress.vertical"), Kind::uniqueLines, t});
    }
    // After the two line actions the size is 2, so the summary can still become the third entry;
    // after three converters it is left out. The length must exceed the minimum: 400 characters
    // get none, 401 do.
    if (aiOn && actions.size() < 3 &&
        TextHelpers::hasMoreCharactersThan(t, kSummaryMinimumCharacters)) {
        actions.append({text("Zusammenfassen"), QStringLiteral("text.alignleft"), Kind::summary,
                        t});
    }
    return actions;
}

// Works from the text stored in the action, not from the current selection. There is no default
// case, so compilers that check enum switches can report a Kind that is not handled here.
void PanelQuickActions::run(const QuickAction& action, PanelModel& model) {
    using Kind = QuickAction::Kind;
    switch (action.kind) {
    case Kind::paste: model.pasteComputedText(action.text); return;
    case Kind::draft: model.openTextOverlay(action.text, QStringLiteral("draft")); return;
    case Kind::formattedJSON: model.openFormattedJSONDraft(action.text); return;
    case Kind::colorAsRGB: model.pasteColorAsRGB(action.text); return;
    case Kind::reply: model.openTextOverlay(action.text, QStringLiteral("replyComposer")); return;
    case Kind::sortedLines: model.openSortedLinesDraft(action.text); return;
    case Kind::uniqueLines: model.openUniqueLinesDraft(action.text); return;
    case Kind::summary: model.openSummaryTask(action.text); return;
    }
}
