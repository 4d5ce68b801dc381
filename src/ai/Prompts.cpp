/*
 * Builds prompts by plain string concatenation and keeps no state between calls. The system prompt
 * is a list of lines joined at the end, while the user prompt puts the instruction first, the
 * snippets next and the text last, behind the separator.
 */
#include "Prompts.h"

#include <AppLanguage.h>
#include <TextHelpers.h>

QString Prompts::systemPrompt(const QStringList& savedInstructions,
                              std::optional<TonePreset> tone) {
    QStringList lines{
        localized(QStringLiteral(
            "Du hilfst beim Verfassen und Umformen von Text. Antworte NUR mit dem Ergebnistext – "
            "ohne Einleitung, ohne Erklärung, ohne Anführungszeichen drumherum, ohne "
            "Markdown-Codeblöcke.")),
        localized(QStringLiteral(
            "Erfinde keine Fakten und keine Platzhalter wie [Name], außer eine Information fehlt "
            "wirklich. Antworte in der Sprache des Eingabetexts, sofern nicht anders verlangt.")),
    };
    lines += savedInstructions;
    if (tone) {
        lines << TonePresets::instruction(*tone);
    }
    return lines.join(QLatin1Char('\n'));
}

QString Prompts::userPrompt(const QString& instruction, const QString& text,
                            const QList<PromptSnippet>& snippets) {
    QString prompt = instruction;
    // Without snippets the heading is left out too, and the separator follows the instruction
    // directly.
    if (!snippets.isEmpty()) {
        prompt += QStringLiteral("\n\n");
        prompt += localized(QStringLiteral("Verwende folgende Textbausteine sinngemäß:"));
        for (const PromptSnippet& snippet : snippets) {
            prompt += QStringLiteral("\n[") + snippet.title + QStringLiteral("]\n") +
                      snippet.content;
        }
    }
    prompt += kTextSeparator;
    // Counting and cutting go by the same unit and limit: a text of exactly 6000 characters is
    // sent whole, one of 6001 loses its last character and gets the marker on a line of its own.
    if (TextHelpers::hasMoreCharactersThan(text, kMaximumTextCharacters)) {
        prompt += TextHelpers::prefixCharacters(text, kMaximumTextCharacters);
        prompt += QLatin1Char('\n');
        prompt += localized(QStringLiteral("[gekürzt]"));
    } else {
        prompt += text;
    }
    return prompt;
}

QString Prompts::draftRevisionInstruction(const QString& draft, const QString& request) {
    return QStringLiteral("Hier ist mein bisheriger Entwurf:\n---\n") + draft +
           QStringLiteral("\n---\nÜberarbeite diesen Entwurf gemäß folgender Anweisung, behalte "
                          "alles Übrige bei und gib NUR den überarbeiteten Text aus: ") +
           request;
}
