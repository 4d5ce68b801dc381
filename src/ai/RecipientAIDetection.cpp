/*
 * Asks a language model for a recipient as "KEY: value" lines and reads the reply back into the
 * fields it is given. The German keys in instruction() and those compared in parseAIAnswer() have
 * to change together, since a line with an unknown key is skipped without notice. Each line is
 * read by itself, so an incomplete answer still fills what it can.
 */
#include "RecipientAIDetection.h"

#include "Prompts.h"

#include <QRegularExpression>

namespace RecipientAIDetection {

namespace {

QString strippedOfBlanksAndTabs(QStringView text) {
    qsizetype begin = 0;
    qsizetype end = text.size();
    const auto blank = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); };
    while (begin < end && blank(text[begin])) {
        ++begin;
    }
    while (end > begin && blank(text[end - 1])) {
        --end;
    }
    return text.sliced(begin, end - begin).toString();
}

}  // namespace

QString instruction() {
    // Sent in German whatever the interface language: the four keys are what parseAIAnswer reads.
    return QStringLiteral(
        "Bestimme aus dem folgenden Text die Person, an die eine Antwort gerichtet würde (bei "
        "einer E-Mail: der Absender). Antworte in GENAU diesem Format, vier Zeilen, nichts "
        "anderes:\n"
        "VORNAME: <Vorname oder ->\n"
        "NACHNAME: <Nachname oder ->\n"
        "GESCHLECHT: <m oder w oder unbekannt>\n"
        "SPRACHE: <de oder en oder it oder fr>");
}

QString userPrompt(const QStringList& sources) {
    return Prompts::userPrompt(instruction(), sources.join(kSourceSeparator), {});
}

void parseAIAnswer(const QString& answer, Fields& fields) {
    // The stripping below leaves a carriage return in place, so with a split at line feeds alone
    // "m" would arrive as "m" plus that character and match no gender.
    static const QRegularExpression lineBreak(QStringLiteral("\r\n|[\n\r\u2028\u2029]"));
    const QStringList lines = answer.split(lineBreak);
    for (const QString& line : lines) {
        const qsizetype colon = line.indexOf(QLatin1Char(':'));
        // At least one character is needed on each side of the colon, which also keeps the slice
        // after it from being empty.
        if (colon <= 0 || colon == line.size() - 1) {
            continue;
        }
        const QString key = strippedOfBlanksAndTabs(QStringView(line).left(colon)).toUpper();
        const QString value = strippedOfBlanksAndTabs(QStringView(line).sliced(colon + 1));
        if (value.isEmpty() || value == QLatin1String("-")) {
            continue;
        }
        const QString lowered = value.toLower();
        if (key == QLatin1String("VORNAME")) {
            // Completes only: a name the user typed or the copy gave stays.
            if (fields.firstName.isEmpty()) {
                fields.firstName = value;
            }
        } else if (key == QLatin1String("NACHNAME")) {
            if (fields.lastName.isEmpty()) {
                fields.lastName = value;
            }
        } else if (key == QLatin1String("GESCHLECHT")) {
            // A known gender wins, also over a second such line in the same answer. "unbekannt"
            // matches neither branch below and leaves it unset.
            if (fields.gender) {
                continue;
            }
            if (lowered == QLatin1String("m") || lowered == QStringLiteral("männlich")) {
                fields.gender = SalutationGender::male;
            } else if (lowered == QLatin1String("w") || lowered == QLatin1String("weiblich")) {
                fields.gender = SalutationGender::female;
            }
        } else if (key == QLatin1String("SPRACHE")) {
            // A code other than these four keeps the language as it was; of several known codes
            // the last one counts.
            if (lowered == QLatin1String("de")) {
                fields.language = SalutationLanguage::german;
            } else if (lowered == QLatin1String("en")) {
                fields.language = SalutationLanguage::english;
            } else if (lowered == QLatin1String("it")) {
                fields.language = SalutationLanguage::italian;
            } else if (lowered == QLatin1String("fr")) {
                fields.language = SalutationLanguage::french;
            }
        }
    }
}

}  // namespace RecipientAIDetection
