/*
 * Turns the selected item's text and the current settings into palette rows, each with an ID, a
 * title and either a callback or a submenu. A build appends AI, converter and text rows when there
 * is text, then board, capture-mode, snippet, library and clean-up rows, and finally filters the
 * list by the switched-off keys. Some results are computed while building because they decide
 * whether a row appears or what its title says; others wait until the row is performed. Callbacks
 * copy what they need and hold the environment through a QPointer, which turns null once it is
 * destroyed.
 */
#include "PaletteActionBuilder.h"

#include <AIProviderKind.h>
#include <AIService.h>
#include <AITextAction.h>
#include <AppEnvironment.h>
#include <CaptureMode.h>
#include <ClipStore.h>
#include <ColorString.h>
#include <neighbours/LibraryController.h>
#include <LineHelpers.h>
#include <PaletteVocabulary.h>
#include <SettingsStore.h>
#include <SmartActions.h>
#include <TavrinError.h>
#include <TextHelpers.h>
#include <TextTransformation.h>
#include <TranslationLanguage.h>

#include <QPointer>
#include <algorithm>

namespace {

using Result = PaletteAction::Result;
using PaletteVocabulary::action;

// These texts are looked up before use, and %1 takes the value: the language's title here, the
// number of deleted clips in the last one, so 3 reads "3 abgelaufene Items gelöscht" in German.
const QString kTranslationTitle = QStringLiteral("Übersetzung (%1)");
const QString kNothingExpired = QStringLiteral("Nichts abgelaufen");
const QString kExpiredDeleted = QStringLiteral("%1 abgelaufene Items gelöscht");

// The ID of a language's own row. The recent-language row uses it as its usage ID, so the two stay
// tied together only while both get it from here.
QString translationID(TranslationLanguage language) {
    return QStringLiteral("ai-translate-") + TranslationLanguages::rawValue(language);
}

// The mode row and the confirmation after switching both look up their title under this ID, which
// is why both show the same text.
QString modeID(CaptureMode mode) {
    return QStringLiteral("mode-") + CaptureModes::rawValue(mode);
}

// The looked-up name of a capture mode in the palette.
QString modeLabel(CaptureMode mode) {
    switch (mode) {
    case CaptureMode::active: return PaletteVocabulary::text(QStringLiteral("Ein"));
    case CaptureMode::forgetful: return PaletteVocabulary::text(QStringLiteral("Vergesslich"));
    case CaptureMode::off: return PaletteVocabulary::text(QStringLiteral("Aus"));
    }
    // Reached only by a value outside the enumerators. The switch has no default, so a compiler
    // can warn when a new mode lacks a label.
    return QString();
}

// A parent row: it opens its submenu and is never performed.
PaletteAction parentRow(const QString& id, std::vector<PaletteAction> children) {
    // No callback is passed. The children list is set even when it is empty, and that is how
    // removingDisabledActions recognises a parent.
    PaletteAction row = action(id, PaletteVocabulary::title(id));
    row.children = std::move(children);
    return row;
}

// A row that answers a result computed while building.
PaletteAction keptRow(const QString& id, const QString& title, Result result) {
    // The callback holds its own copy of the result, so performing the row does not run the
    // converter again.
    return action(id, title, [result] { return std::optional<Result>(result); });
}

// Compares two texts scalar by scalar (Unicode order, case-sensitive, not locale-aware).
// UTF-16 order equals scalar order except where a surrogate meets U+E000...U+FFFF: surrogates
// (scalars above U+FFFF) must sort after those.
bool scalarLess(const QString& left, const QString& right) {
    // The first differing unit decides. If one text is the beginning of the other, the shorter
    // sorts first: "ab" before "abc".
    const qsizetype common = std::min(left.size(), right.size());
    for (qsizetype i = 0; i < common; ++i) {
        const char16_t x = left.at(i).unicode();
        const char16_t y = right.at(i).unicode();
        if (x == y) continue;
        const auto rank = [](char16_t unit) -> char32_t {
            // The offset lifts surrogates above the other units. U+1F600 starts with 0xD83D,
            // ranked 0x1D83D, and so sorts after U+FF01 (0xFF01), although 0xD83D is the smaller
            // unit. Two surrogates move by the same amount and keep their order.
            return QChar::isSurrogate(unit) ? char32_t(unit) + 0x10000 : char32_t(unit);
        };
        return rank(x) < rank(y);
    }
    return left.size() < right.size();
}

// Whether `text` has two or more non-empty lines (LineHelpers::nonEmptyLines), looking no
// further than the second one: the palette asks on every opening, also of megabyte clips.
bool hasSeveralNonEmptyLines(const QString& text) {
    // A line is counted at its first content character, and the flag stops it from counting twice.
    // In "a\n \nb" the "a" makes 1, the line with only a space adds nothing and "b" makes 2, which
    // ends the scan.
    int lines = 0;
    bool lineHasContent = false;
    for (const QChar c : text) {
        // Line breaks and spaces are all single code units; a surrogate is always content.
        if (TextHelpers::isLineBreak(c.unicode())) {
            lineHasContent = false;
        } else if (!lineHasContent && !TextHelpers::isSpaceOrTab(c.unicode())) {
            lineHasContent = true;
            if (++lines > 1) return true;
        }
    }
    return false;
}

// A colour notation is a few dozen characters; a text whose trimmed length passes the
// converters' scanning cap is none, and is not copied and lower-cased to find that out.
bool mayBeColour(const QString& text) {
    // The trimmed view copies no characters. A text exactly at the cap still goes to the parser.
    return QStringView(text).trimmed().size() <= SmartActions::kMaxScannedCharacters;
}

// One more than the number of breaks, so "a\nb" gives 2. An empty list would give 1 as well, so
// this suits only lists that hold an entry.
qsizetype lineCount(const QString& list) {
    return list.count(u'\n') + 1;
}

// Builds both a language's own row and the recent-language row, which is why the ID is passed
// separately from the language. The callback copies the task function because the reference is
// valid only during the build. It answers no result: the work is handed on to onAITask.
PaletteAction translationRow(const QString& id, TranslationLanguage language, const QString& text,
                             QPointer<AppEnvironment> environment,
                             const PaletteActionBuilder::AITask& onAITask) {
    return action(id, PaletteVocabulary::title(id, TranslationLanguages::title(language)),
                  [language, text, environment, onAITask]() -> std::optional<Result> {
                      if (environment) {
                          PaletteActionBuilder::runTranslation(language, text, *environment,
                                                               onAITask);
                      }
                      return std::nullopt;
                  });
}

// The transformation runs when the row is performed, so opening the palette does not convert a
// long text once per case.
PaletteAction casePaletteAction(TextTransformation transformation, const QString& text) {
    const QString id = QStringLiteral("case-") + TextTransformations::rawValue(transformation);
    return action(id, PaletteVocabulary::title(id, TextTransformations::title(transformation)),
                  [transformation, text] {
                      return std::optional<Result>(
                          Result::pasteText(TextTransformations::apply(transformation, text)));
                  });
}

// The title is fixed at build time, but the mode is set only on performing; with the environment
// gone nothing is set and no result is answered.
PaletteAction modePaletteAction(CaptureMode mode, QPointer<AppEnvironment> environment) {
    const QString id = modeID(mode);
    return action(id, PaletteVocabulary::title(id, modeLabel(mode)),
                  [mode, environment]() -> std::optional<Result> {
                      if (!environment) return std::nullopt;
                      return PaletteActionBuilder::setCaptureModeFromPalette(mode, *environment);
                  });
}

// The AI rows (with a text and a provider on).
void appendAIRows(std::vector<PaletteAction>& rows, const QString& text,
                  QPointer<AppEnvironment> environment, const QSet<QString>& disabled,
                  const PaletteActionBuilder::AITask& onAITask,
                  const PaletteActionBuilder::Reply& onReply) {
    // The row appears even if onReply is empty; performing it then does nothing.
    const QString replyID = QStringLiteral("ai-reply");
    rows.push_back(action(replyID, PaletteVocabulary::title(replyID),
                          [onReply, text]() -> std::optional<Result> {
                              if (onReply) onReply(text);
                              return std::nullopt;
                          }));

    for (const AITextAction textAction : kAllAITextActions) {
        // Indexed by the numeric value of the action, so the order and number of IDs must match
        // the enumerators of AITextAction. A new or moved action needs the same change here, or a
        // row gets another action's ID or reads past the end.
        static const QString kIDs[] = {
            QStringLiteral("ai-improve"), QStringLiteral("ai-shorten"),
            QStringLiteral("ai-summarize"), QStringLiteral("ai-subject"),
            QStringLiteral("ai-todos")};
        const QString& id = kIDs[static_cast<int>(textAction)];
        rows.push_back(action(id, AITextActions::title(textAction),
                              [textAction, text, onAITask]() -> std::optional<Result> {
                                  if (onAITask) {
                                      onAITask(AITextActions::title(textAction),
                                               AITextActions::instruction(textAction), text);
                                  }
                                  return std::nullopt;
                              }));
    }

    // The language translated into last, repeated on top; its switch and count are those of
    // the language's own row.
    const std::optional<QString> lastRaw = environment->settings().lastTranslationLanguageRaw();
    // A missing stored language and one that names no known language both give no recent row. The
    // environment is used without a null check because this runs inside the build, while the
    // caller still holds it.
    const std::optional<TranslationLanguage> last =
        lastRaw ? TranslationLanguages::fromRawValue(*lastRaw) : std::nullopt;
    if (last && !disabled.contains(translationID(*last))) {
        PaletteAction recent = translationRow(QStringLiteral("ai-translate-recent"), *last, text,
                                              environment, onAITask);
        // The row keeps its own ID but carries the language's ID for usage. Without this line its
        // use would not be tied to the language's own row.
        recent.usageID = translationID(*last);
        rows.push_back(std::move(recent));
    }

    std::vector<PaletteAction> languages;
    for (const TranslationLanguage language : kAllTranslationLanguages) {
        languages.push_back(
            translationRow(translationID(language), language, text, environment, onAITask));
    }
    rows.push_back(parentRow(QStringLiteral("ai-translate"), std::move(languages)));
}

// The rows of the local converters, each only when its converter gives a result.
void appendConverterRows(std::vector<PaletteAction>& rows, const QString& text) {
    // The tests are independent, so one text can get several rows. The converters run during the
    // build because their answer decides whether the row exists; here it also goes into the title.
    if (const auto result = SmartActions::evaluateCalculation(text)) {
        const QString id = QStringLiteral("calc-result");
        rows.push_back(keptRow(id, PaletteVocabulary::title(id, *result), Result::pasteText(*result)));
    }
    if (const auto link = SmartActions::removeTrackingParameters(text)) {
        const QString id = QStringLiteral("clean-link");
        rows.push_back(keptRow(id, PaletteVocabulary::title(id), Result::pasteText(*link)));
    }
    if (const auto decoded = SmartActions::percentDecoded(text)) {
        const QString id = QStringLiteral("url-decode");
        rows.push_back(keptRow(id, PaletteVocabulary::title(id), Result::pasteText(*decoded)));
    }
    if (const auto decoded = SmartActions::base64DecodedText(text)) {
        const QString id = QStringLiteral("base64-decode");
        // Answered as a draft, like the two extractions below; the other converters here answer
        // text to paste.
        rows.push_back(keptRow(id, PaletteVocabulary::title(id), Result::draft(*decoded)));
    }
    if (const auto date = SmartActions::unixTimestampToDateText(text)) {
        const QString id = QStringLiteral("timestamp-date");
        rows.push_back(keptRow(id, PaletteVocabulary::title(id, *date), Result::pasteText(*date)));
    }
    if (const auto stamp = SmartActions::unixTimestampForDateText(text)) {
        const QString id = QStringLiteral("date-timestamp");
        rows.push_back(keptRow(id, PaletteVocabulary::title(id, *stamp), Result::pasteText(*stamp)));
    }
    if (const auto emails = SmartActions::extractEmailAddresses(text)) {
        const QString id = QStringLiteral("extract-emails");
        // The count in the title is the number of lines in the extracted list, so a list of two
        // lines shows 2.
        rows.push_back(keptRow(id, PaletteVocabulary::title(id, lineCount(*emails)),
                               Result::draft(*emails)));
    }
    if (const auto links = SmartActions::extractLinks(text)) {
        const QString id = QStringLiteral("extract-links");
        rows.push_back(keptRow(id, PaletteVocabulary::title(id, lineCount(*links)),
                               Result::draft(*links)));
    }
}

// JSON, lines, colours, tidying, case and encoding.
void appendTextRows(std::vector<PaletteAction>& rows, const QString& text) {
    // Only the check runs during the build; the text is rewritten when a row is performed. If that
    // gives nothing, the row answers no result. Formatting answers a draft, minifying answers text
    // to paste.
    if (SmartActions::isJSON(text)) {
        const QString format = QStringLiteral("json-format");
        rows.push_back(action(format, PaletteVocabulary::title(format), [text]() {
            const auto json = SmartActions::reformatJSON(text, JsonWritingOptions::format());
            return json ? std::optional<Result>(Result::draft(*json)) : std::nullopt;
        }));
        const QString minify = QStringLiteral("json-minify");
        rows.push_back(action(minify, PaletteVocabulary::title(minify), [text]() {
            const auto json = SmartActions::reformatJSON(text, JsonWritingOptions::minify());
            return json ? std::optional<Result>(Result::pasteText(*json)) : std::nullopt;
        }));
    }

    if (hasSeveralNonEmptyLines(text)) {
        // The helper refers to the text only while the rows are built, whereas the returned
        // callback captures a copy, because it runs after this function has ended. `make` is a
        // plain function pointer, so it brings no state of its own.
        const auto lineRow = [&text](const QString& id, QString (*make)(const QString&),
                                     bool paste) {
            return action(id, PaletteVocabulary::title(id), [text, make, paste] {
                const QString result = make(text);
                return std::optional<Result>(paste ? Result::pasteText(result)
                                                   : Result::draft(result));
            });
        };
        rows.push_back(lineRow(QStringLiteral("lines-sort"), &PaletteActionBuilder::sortedLinesText,
                               false));
        rows.push_back(lineRow(QStringLiteral("lines-unique"), &LineHelpers::uniqueLines, false));
        rows.push_back(lineRow(QStringLiteral("lines-bullets"), &LineHelpers::bulletList, false));
        // The only line row that pastes directly; the three before it answer drafts.
        rows.push_back(lineRow(QStringLiteral("lines-csv"),
                               &PaletteActionBuilder::commaSeparatedLines, true));
    }

    // The length test comes first, so the parser is not run on long clips each time the palette
    // opens.
    const std::optional<RGBAColor> color =
        mayBeColour(text) ? parseColorString(text) : std::nullopt;
    if (color) {
        const RGBAColor c = *color;
        using Formatter = QString (*)(double, double, double, double);
        // The notation is written once now for the title and again on performing. Both use the
        // same copied components and formatter, so the pasted text equals the one shown.
        const auto colorRow = [c](const QString& id, Formatter format) {
            const QString written = format(c.red, c.green, c.blue, c.alpha);
            return action(id, PaletteVocabulary::title(id, written), [c, format] {
                return std::optional<Result>(
                    Result::pasteText(format(c.red, c.green, c.blue, c.alpha)));
            });
        };
        rows.push_back(colorRow(QStringLiteral("color-rgb"), &formatColorRGB));
        rows.push_back(colorRow(QStringLiteral("color-hex"), &formatColorHex));
        rows.push_back(colorRow(QStringLiteral("color-hsl"), &formatColorHSL));
    }

    const QString tidy = QStringLiteral("tidy");
    rows.push_back(action(tidy, PaletteVocabulary::title(tidy), [text] {
        return std::optional<Result>(Result::draft(LineHelpers::tidyWhitespace(text)));
    }));

    std::vector<PaletteAction> cases;
    for (const TextTransformation transformation : kAllTextTransformations) {
        // Each transformation gets a child, including any that would leave this text unchanged.
        cases.push_back(casePaletteAction(transformation, text));
    }
    rows.push_back(parentRow(QStringLiteral("case-parent"), std::move(cases)));

    // A text of exactly 500 characters still gets the submenu, one of 501 does not. The limit also
    // bounds the percent-encoding, which runs during the build.
    if (!TextHelpers::hasMoreCharactersThan(text, PaletteActionBuilder::kMaxEncodedCharacters)) {
        std::vector<PaletteAction> encodings;
        // Left out when the encoder gives no result. The Base64 row is added regardless, so the
        // submenu starts with at least one child.
        if (const auto encoded = SmartActions::percentEncoded(text)) {
            const QString id = QStringLiteral("url-encode");
            encodings.push_back(
                keptRow(id, PaletteVocabulary::title(id), Result::pasteText(*encoded)));
        }
        const QString base64 = QStringLiteral("base64-encode");
        encodings.push_back(action(base64, PaletteVocabulary::title(base64), [text] {
            return std::optional<Result>(
                Result::pasteText(PaletteActionBuilder::base64EncodedText(text)));
        }));
        rows.push_back(parentRow(QStringLiteral("encode-parent"), std::move(encodings)));
    }
}

}  // namespace

std::vector<PaletteAction> PaletteActionBuilder::buildPaletteActions(
    const std::optional<DisplayItem>& target, AppEnvironment& environment,
    SaveToBoard onSaveToBoard, NewSnippet onNewSnippet, AITask onAITask, Reply onReply) {
    // The callbacks may run after this function has returned. The QPointer lets them notice a
    // destroyed environment, which a captured reference could not.
    const QPointer<AppEnvironment> env(&environment);
    // Empty both without a target and for a target without plain text. An empty but present text
    // still counts as text and goes through the text rows.
    const std::optional<QString> text = target ? target->clip.plainText : std::nullopt;
    const QStringList disabledList = environment.settings().disabledActionIDs();
    // Copied into a set because the filter looks up the key of each row and of each child it
    // visits.
    const QSet<QString> disabled(disabledList.cbegin(), disabledList.cend());

    std::vector<PaletteAction> rows;
    if (text) {
        // With the provider off, no AI row is built at all, so the recent-language row is missing
        // too.
        if (environment.aiService().provider() != AIProviderKind::off) {
            appendAIRows(rows, *text, env, disabled, onAITask, onReply);
        }
        appendConverterRows(rows, *text);
        appendTextRows(rows, *text);
    }

    // Needs a target but no text, so an item without plain text can still be saved to a board.
    if (target) {
        const QString id = QStringLiteral("save-board");
        rows.push_back(action(id, PaletteVocabulary::title(id),
                              [onSaveToBoard]() -> std::optional<Result> {
                                  if (onSaveToBoard) onSaveToBoard();
                                  return std::nullopt;
                              }));
    }

    std::vector<PaletteAction> modes;
    for (const CaptureMode mode : kAllCaptureModes) {
        // The mode in force is left out, since choosing it would change nothing. It is read once
        // per build, so a list built before a mode change still offers the old choice.
        if (mode != environment.captureMode()) modes.push_back(modePaletteAction(mode, env));
    }
    rows.push_back(parentRow(QStringLiteral("mode-parent"), std::move(modes)));

    // Tested here and not in the callback, so the row exists only with a function to call. The
    // save-board row does the opposite: it stays visible and tests its function on performing.
    if (onNewSnippet) {
        const QString id = QStringLiteral("new-snippet");
        rows.push_back(action(id, PaletteVocabulary::title(id),
                              [onNewSnippet]() -> std::optional<Result> {
                                  onNewSnippet();
                                  return std::nullopt;
                              }));
    }

    const QString library = QStringLiteral("open-library");
    rows.push_back(action(library, PaletteVocabulary::title(library),
                          [env]() -> std::optional<Result> {
                              if (!env) return std::nullopt;
                              env->libraryController().show();
                              return Result::done();
                          }));

    const QString clearExpired = QStringLiteral("clear-expired");
    rows.push_back(action(clearExpired, PaletteVocabulary::title(clearExpired),
                          [env]() -> std::optional<Result> {
                              if (!env) return std::nullopt;
                              return clearExpiredFromPalette(*env);
                          }));

    // Filtering comes last so that it covers the parents and children of all groups. The functions
    // above need not know the switches, apart from the recent-language row, which asks for its
    // language itself.
    return removingDisabledActions(std::move(rows), disabled);
}

std::vector<PaletteAction> PaletteActionBuilder::removingDisabledActions(
    std::vector<PaletteAction> actions, const QSet<QString>& disabled) {
    if (disabled.isEmpty()) return actions;
    std::vector<PaletteAction> kept;
    kept.reserve(actions.size());
    for (PaletteAction& row : actions) {
        // A switched-off parent is dropped with its children before they are looked at, even if
        // they are switched on themselves.
        if (disabled.contains(row.key())) continue;
        if (row.children) {
            std::vector<PaletteAction>& children = *row.children;
            // Erases in place, which is fine because the list was passed by value and belongs to
            // this call.
            std::erase_if(children, [&disabled](const PaletteAction& child) {
                return disabled.contains(child.key());
            });
            // A parent that had no children from the start is dropped here as well, but only when
            // some key is disabled; with an empty set the early return keeps it.
            if (children.empty()) continue;
        }
        kept.push_back(std::move(row));
    }
    return kept;
}

QString PaletteActionBuilder::sortedLinesText(const QString& text) {
    QStringList lines = LineHelpers::nonEmptyLines(text);
    // Upper case sorts before lower case: "b", "a", "B" becomes "B", "a", "b".
    std::stable_sort(lines.begin(), lines.end(), scalarLess);
    return lines.join(u'\n');
}

QString PaletteActionBuilder::commaSeparatedLines(const QString& text) {
    QStringList fields = LineHelpers::nonEmptyLines(text);
    for (QString& field : fields) {
        // The inner quotes are doubled before the outer ones are added; the other way round the
        // enclosing quotes would be doubled too. The line a,b becomes "a,b", and say "hi" becomes
        // "say ""hi""". Lines with neither character stay bare.
        if (field.contains(u',') || field.contains(u'"')) {
            field.replace(QStringLiteral("\""), QStringLiteral("\"\""));
            field = u'"' + field + u'"';
        }
    }
    return fields.join(QStringLiteral(", "));
}

QString PaletteActionBuilder::base64EncodedText(const QString& text) {
    // Base64 output is plain ASCII, so reading it as Latin-1 loses nothing. The text "é" is the
    // bytes C3 A9 and gives "w6k=".
    return QString::fromLatin1(text.toUtf8().toBase64());
}

void PaletteActionBuilder::runTranslation(TranslationLanguage language, const QString& text,
                                          AppEnvironment& environment, const AITask& onAITask) {
    // Stored before the task starts, so the language is remembered even if the task is cancelled,
    // fails or has no function to run it. The next build then offers it as the recent language.
    environment.settings().setLastTranslationLanguageRaw(TranslationLanguages::rawValue(language));
    const QString title =
        PaletteVocabulary::text(kTranslationTitle, TranslationLanguages::title(language));
    if (onAITask) onAITask(title, TranslationLanguages::instruction(language), text);
}

PaletteAction::Result PaletteActionBuilder::setCaptureModeFromPalette(CaptureMode mode,
                                                                      AppEnvironment& environment) {
    // The mode is set first and the answer is built from the requested mode, not from one read
    // back.
    environment.setCaptureMode(mode);
    return Result::done(PaletteVocabulary::title(modeID(mode), modeLabel(mode)));
}

PaletteAction::Result PaletteActionBuilder::clearExpiredFromPalette(AppEnvironment& environment) {
    // Stays 0 when the deletion throws, so the number alone cannot tell a failure from an empty
    // clean-up. Only TavrinError becomes an answer; another exception would leave this function
    // before the refresh.
    int deleted = 0;
    std::optional<QString> failure;
    try {
        deleted = environment.store().deleteExpired(environment.now());
    } catch (const TavrinError& error) {
        failure = error.description();
    }
    // The lists reload either way: a failed clean-up may still have deleted whole batches.
    environment.bumpRefreshToken();
    // Checked before the number: with the order swapped, a failed clean-up would report that
    // nothing had expired.
    if (failure) return Result::failure(*failure);
    if (deleted < 1) return Result::done(PaletteVocabulary::text(kNothingExpired));
    return Result::done(PaletteVocabulary::text(kExpiredDeleted, qint64{deleted}));
}
