#pragma once

#include "DisplayItem.h"

#include <PaletteAction.h>

#include <QSet>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

class AppEnvironment;
enum class CaptureMode;
enum class TextTransformation;
enum class TranslationLanguage;

// Decides which rows the command palette offers for the item the panel acts on, builds each row
// (title, symbol, keywords, children, usage key, perform callback) and drops the rows the user
// switched off. Keeps no state: every build reads the text, the switches, the AI provider, the
// last translation language and the capture mode anew; the rows hold what one build computed.
//
// Main thread only (building and performing).
namespace PaletteActionBuilder {

// Opens the board picker for the rows acted on.
using SaveToBoard = std::function<void()>;
// Opens the snippet editor for a new item of the board the panel shows.
using NewSnippet = std::function<void()>;
// Opens the AI task overlay: title, instruction, source text.
using AITask = std::function<void(const QString& title, const QString& instruction,
                                  const QString& source)>;
// Opens the reply composer for the source text.
using Reply = std::function<void(const QString& source)>;

// The builder's rows for `target` (none: nothing selected). `onNewSnippet` empty leaves out
// "new-snippet" (the panel shows no board). The host puts its multi-selection rows in front
// and its work-context rows behind. `environment` must outlive the rows.
std::vector<PaletteAction> buildPaletteActions(const std::optional<DisplayItem>& target,
                                               AppEnvironment& environment,
                                               SaveToBoard onSaveToBoard, NewSnippet onNewSnippet,
                                               AITask onAITask, Reply onReply);

// Drops every row whose key is in `disabled`, with its submenu; of a submenu parent keeps only
// the children whose key is not in `disabled` (their own children are not looked at) and drops
// the parent when none is left. An empty set returns the list unchanged.
std::vector<PaletteAction> removingDisabledActions(std::vector<PaletteAction> actions,
                                                   const QSet<QString>& disabled);

// Texts more than this many characters (grapheme clusters) long get no encoding rows.
inline constexpr qsizetype kMaxEncodedCharacters = 500;

// The non-empty lines sorted by plain code-unit comparison (case-sensitive, not locale-aware;
// equal lines keep their order), joined by "\n".
QString sortedLinesText(const QString& text);
// The non-empty lines as comma-separated fields: a line holding a comma or a double quote has
// its double quotes doubled and is enclosed in double quotes; fields joined by ", ".
QString commaSeparatedLines(const QString& text);
// Standard Base64 ("=" fill, no line breaks) of the text's UTF-8 bytes.
QString base64EncodedText(const QString& text);

// Stores `language` as the last translation language and calls `onAITask` with
// "Übersetzung (<language>)", the language's instruction and `text`.
void runTranslation(TranslationLanguage language, const QString& text, AppEnvironment& environment,
                    const AITask& onAITask);
// Sets the capture mode through the environment (its change handling runs) and answers done
// with "Modus: <label>".
PaletteAction::Result setCaptureModeFromPalette(CaptureMode mode, AppEnvironment& environment);
// Deletes the clips expired by now and advances the refresh token either way. Answers done with
// the number deleted or "Nichts abgelaufen"; a storage error answers done with the error's
// description.
PaletteAction::Result clearExpiredFromPalette(AppEnvironment& environment);

}  // namespace PaletteActionBuilder
