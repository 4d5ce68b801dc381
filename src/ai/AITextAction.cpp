/*
 * Maps each action to a German source text and passes it through localized, once for the label and
 * once for the request to the model. prompt joins the two halves of a request: instruction
 * supplies the sentence for the action, and Prompts::userPrompt combines it with the user's text.
 */
#include "AITextAction.h"

#include "Prompts.h"

#include <AppLanguage.h>

QString AITextActions::title(AITextAction action) {
    switch (action) {
    case AITextAction::improve: return localized(QStringLiteral("Text verbessern"));
    case AITextAction::shorten: return localized(QStringLiteral("Kürzen"));
    case AITextAction::summarize: return localized(QStringLiteral("Zusammenfassen"));
    case AITextAction::subject: return localized(QStringLiteral("Betreffzeile erstellen"));
    case AITextAction::todos: return localized(QStringLiteral("To-dos extrahieren"));
    }
    // Reached only when action holds a value outside the enumerators. The switch has no default,
    // so a compiler that checks enum switches can report a new action that lacks a case.
    return QString();
}

QString AITextActions::instruction(AITextAction action) {
    switch (action) {
    case AITextAction::improve:
        return localized(QStringLiteral("Verbessere den folgenden Text sprachlich (Grammatik, "
                                        "Stil, Klarheit), ohne den Inhalt zu verändern."));
    case AITextAction::shorten:
        return localized(
            QStringLiteral("Kürze den folgenden Text deutlich, erhalte alle Kernaussagen."));
    case AITextAction::summarize:
        return localized(QStringLiteral("Fasse den folgenden Text in wenigen Stichpunkten zusammen."));
    case AITextAction::subject:
        return localized(
            QStringLiteral("Erstelle eine prägnante E-Mail-Betreffzeile für den folgenden Text."));
    case AITextAction::todos:
        return localized(
            QStringLiteral("Extrahiere alle Aufgaben/To-dos aus dem folgenden Text als Liste."));
    }
    return QString();
}

QString AITextActions::prompt(AITextAction action, const QString& text) {
    // The empty braces stand for the snippets, which these actions do not use.
    return Prompts::userPrompt(instruction(action), text, {});
}
