#include "PaletteActionBuilder.h"

#include <AppEnvironment.h>
#include <CaptureMode.h>
#include <TranslationLanguage.h>

std::vector<PaletteAction> PaletteActionBuilder::buildPaletteActions(
    const std::optional<DisplayItem>&, AppEnvironment&, SaveToBoard, NewSnippet, AITask, Reply) {
    return {};
}

std::vector<PaletteAction> PaletteActionBuilder::removingDisabledActions(
    std::vector<PaletteAction> actions, const QSet<QString>&) {
    return actions;
}

QString PaletteActionBuilder::sortedLinesText(const QString&) { return {}; }
QString PaletteActionBuilder::commaSeparatedLines(const QString&) { return {}; }
QString PaletteActionBuilder::base64EncodedText(const QString&) { return {}; }

void PaletteActionBuilder::runTranslation(TranslationLanguage, const QString&, AppEnvironment&,
                                          const AITask&) {}

PaletteAction::Result PaletteActionBuilder::setCaptureModeFromPalette(CaptureMode,
                                                                      AppEnvironment&) {
    return PaletteAction::Result::done();
}

PaletteAction::Result PaletteActionBuilder::clearExpiredFromPalette(AppEnvironment&) {
    return PaletteAction::Result::done();
}
