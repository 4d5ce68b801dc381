/*
 * Builds the prompt for answering a received message and repairs the first and last written lines
 * of the draft that comes back. greetingLine() is shared: replyPrompt() quotes its result as the
 * line to begin with, and fixGreetingLine() computes it again to compare it with the draft, so
 * both need the same message, instruction, guess and forms. In the names read from the message,
 * the greeted one stands for the user and the signer for the person to address. Nothing is stored
 * between calls.
 */
#include "ReplyPrompt.h"

#include <MessageDetectors.h>
#include <RecipientDetector.h>

#include <QRegularExpression>
#include <QStringList>
#include <QStringView>
#include <algorithm>
#include <array>

namespace ReplyPrompt {

namespace {

// Lower case, because they are compared with a lowered line. "hi " keeps its blank so that a line
// starting with "Hier" or "Hinweis" is no greeting, while "sehr geehrte" also covers "Sehr
// geehrter".
constexpr std::array<QStringView, 7> kGreetingPrefixes = {
    u"sehr geehrte", u"guten tag", u"hallo", u"liebe", u"lieber", u"hi ", u"dear "};
// Looked for anywhere in a lowered line. "best," keeps its comma, so "best" inside an ordinary
// sentence does not make it a closing.
constexpr std::array<QStringView, 7> kClosingWords = {
    u"grüße", u"grüsse", u"grüßen", u"gruß", u"regards", u"sincerely", u"best,"};

struct TitledName {
    QString title;
    QString name;
};

// "Herr Müller", "frau Anna Keller" in the user's instruction. Compiled per use, as the
// instruction is rare and short; a pattern the engine refuses only skips the step.
std::optional<TitledName> titledName(const QString& instruction) {
    // The Unicode option lets \w and \b treat letters outside ASCII as parts of a word; without it
    // "Dvořák" would be captured as "Dvo". One to three name words are taken, each at least two
    // characters long.
    const QRegularExpression pattern(
        QStringLiteral(R"re((?i)\b(herrn|herr|frau)\s+([A-ZÄÖÜ][\wäöüß·-]+(?:\s+[A-ZÄÖÜ][\wäöüß·-]+){0,2}))re"),
        QRegularExpression::UseUnicodePropertiesOption);
    if (!pattern.isValid()) {
        return std::nullopt;
    }
    const QRegularExpressionMatch match = pattern.match(instruction);
    if (!match.hasMatch()) {
        return std::nullopt;
    }
    return TitledName{match.captured(1), match.captured(2)};
}

// Removes the given characters at both ends only. A text made of nothing else gives an empty
// string, because the second loop stops at begin.
QString stripped(QStringView text, QStringView characters) {
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && characters.contains(text[begin])) {
        ++begin;
    }
    while (end > begin && characters.contains(text[end - 1])) {
        --end;
    }
    return text.sliced(begin, end - begin).toString();
}

// White space here is blanks and tabs; line breaks are not.
QString trimmedWhiteSpace(QStringView text) { return stripped(text, u" \t"); }

bool isBlank(const QString& line) { return trimmedWhiteSpace(line).isEmpty(); }

// Runs of blanks give no empty words, so a blank text gives an empty list, which lastWord() turns
// into no value.
QStringList words(const QString& text) { return text.split(QLatin1Char(' '), Qt::SkipEmptyParts); }

std::optional<QString> lastWord(const std::optional<QString>& text) {
    if (!text) {
        return std::nullopt;
    }
    const QStringList list = words(*text);
    return list.isEmpty() ? std::nullopt : std::optional(list.back());
}

bool containsName(const QString& line, const QString& name) {
    return line.contains(name, Qt::CaseInsensitive);
}

bool isGreetingLine(const QString& line) {
    const QString lowered = line.toLower();
    for (QStringView prefix : kGreetingPrefixes) {
        if (lowered.startsWith(prefix)) {
            return true;
        }
    }
    return false;
}

bool isClosingLine(const QString& line) {
    const QString lowered = line.toLower();
    for (QStringView word : kClosingWords) {
        if (lowered.contains(word)) {
            return true;
        }
    }
    return false;
}

// A missing name is filled in as nothing and the gap is closed afterwards: "Hallo {vorname}
// {nachname}," with only the family name "Feld" becomes "Hallo  Feld," and then "Hallo Feld,".
QString filled(QString text, const std::optional<QString>& firstName,
               const std::optional<QString>& lastName) {
    text.replace(QStringLiteral("{vorname}"), trimmedWhiteSpace(firstName.value_or(QString())));
    text.replace(QStringLiteral("{nachname}"), trimmedWhiteSpace(lastName.value_or(QString())));
    // One pass: three blanks become two, as a salutation without a first name leaves them.
    text.replace(QStringLiteral("  "), QStringLiteral(" "));
    return trimmedWhiteSpace(text);
}

// Tells whether a word carries the mark that closes a greeting: "Keller," and "Becker." do, "Dr."
// does not. The title is compared without its dot and in lower case.
bool endsClause(QStringView word) {
    static constexpr std::array<QStringView, 11> kAbbreviatedTitles = {
        u"mr", u"mrs", u"ms", u"dr", u"prof", u"hr", u"fr", u"hrn", u"st", u"sig", u"mme"};
    if (word.isEmpty() || !QStringView(u",;:!.").contains(word.back())) {
        return false;
    }
    // "Mr. Baker": the dot of a title closes nothing.
    return word.back() != u'.' ||
           std::find(kAbbreviatedTitles.begin(), kAbbreviatedTitles.end(),
                     word.chopped(1).toString().toLower()) == kAbbreviatedTitles.end();
}

// A capital first letter is enough; the list adds titles written small, as in "hallo frau
// Keller,". German nouns pass as well, so greetingEnd() needs its limit on the number of words and
// its check for closing marks.
bool isNameWord(QStringView word) {
    static constexpr std::array<QStringView, 4> kTitles = {u"herr", u"herrn", u"frau", u"miss"};
    const QString bare = stripped(word, u",;:!.").toLower();
    return (!word.isEmpty() && word.front().isUpper()) ||
           std::find(kTitles.begin(), kTitles.end(), bare) != kTitles.end();
}

// The text is a view into the line it was cut from and is valid only while that line lives
// unchanged. The end is the offset just past the word.
struct Word {
    QStringView text;
    qsizetype end;
};

// "Hi Tom, danke" gives the ends 2, 7 and 13. Offsets count from the start of the untrimmed line,
// so callers can slice that line with them.
QList<Word> wordsWithEnds(const QString& line) {
    QList<Word> list;
    qsizetype i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == u' ' || line[i] == u'\t')) ++i;
        const qsizetype begin = i;
        while (i < line.size() && line[i] != u' ' && line[i] != u'\t') ++i;
        if (i > begin) list.append({QStringView(line).sliced(begin, i - begin), i});
    }
    return list;
}

// Where the greeting of a greeting line ends: its opening words, then a title and a name of at
// most four capitalised words with what closes them ("Guten Tag, Frau Feld Becker.",
// "Hi Tom,"), and never before the user's own name when the line holds it. The rest of the
// line is the answer's first sentence.
qsizetype greetingEnd(const QString& line, const std::optional<QString>& ownLast) {
    const QString lowered = trimmedWhiteSpace(line).toLower();
    const auto prefix = std::find_if(kGreetingPrefixes.begin(), kGreetingPrefixes.end(),
                                     [&](QStringView p) { return lowered.startsWith(p); });
    const QList<Word> list = wordsWithEnds(line);
    // Without a known opening the whole line counts as greeting. That covers a line such as "Frau
    // Feld,", which fixGreetingLine() replaces because it names the user.
    if (prefix == kGreetingPrefixes.end() || list.isEmpty()) {
        return line.size();
    }
    // Skips as many words as the opening has, two for "sehr geehrte" and one for "hi ". The index
    // is at least 1 and at most the list's size, so list[index - 1] exists.
    qsizetype index = std::min<qsizetype>(words(prefix->trimmed().toString()).size(), list.size());
    qsizetype end = list[index - 1].end;
    bool closed = endsClause(list[index - 1].text);
    // A name after the opening words: up to four name words; after "Guten Tag," only when
    // something closes them before the sentence goes on.
    qsizetype nameEnd = -1;
    // In "Hallo Frau Keller, danke" the end moves from 5 to 10, then "Keller," closes the name at
    // 18. In "Guten Tag, Danke für alles" the opening is already closed and no mark follows
    // "Danke", so the end stays at 10 and "Danke" remains part of the sentence.
    for (qsizetype i = index; i < list.size() && i < index + 4 && isNameWord(list[i].text); ++i) {
        if (endsClause(list[i].text)) {
            nameEnd = list[i].end;
            break;
        }
        if (!closed) end = list[i].end;
    }
    if (nameEnd >= 0) {
        end = nameEnd;
    }
    // Covers a name that no mark closes: in "Guten Tag, Frau Anna Feld danke" the loop leaves the
    // end at 10, and the word holding "Feld" moves it to 25. Otherwise the user's name would be
    // left over below the new greeting. The maximum keeps an end that already lies further on.
    if (ownLast) {
        const qsizetype own = line.lastIndexOf(*ownLast, -1, Qt::CaseInsensitive);
        if (own >= 0) {
            for (const Word& word : list) {
                if (word.end > own) {
                    end = std::max(end, word.end);
                    break;
                }
            }
        }
    }
    return end;
}

// The salutation for a recipient in `style`. A form that leaves out the only name the user has
// ("Hi {vorname}" for a recipient known by the family name) would greet nobody: then the other
// style's form is taken where it holds the name.
QString salutationFor(SalutationLanguage language, SalutationForms::Style style,
                      SalutationGender gender, const SalutationForms& forms,
                      const std::optional<QString>& firstName,
                      const std::optional<QString>& lastName) {
    const auto line = [&](SalutationForms::Style s) {
        return filled(SalutationForms::templateFor(language, s, gender, forms), firstName, lastName);
    };
    const auto holdsName = [&](const QString& text) {
        for (const auto& name : {firstName, lastName}) {
            const QString trimmed = trimmedWhiteSpace(name.value_or(QString()));
            if (!trimmed.isEmpty() && text.contains(trimmed)) {
                return true;
            }
        }
        return false;
    };
    // With only the family name "Feld", a casual form "Hi {vorname}," is filled as "Hi ," and
    // lacks the name, so the formal form is tried. When neither form holds a name, the requested
    // style stays.
    const QString chosen = line(style);
    if (holdsName(chosen)) {
        return chosen;
    }
    const QString other = line(style == SalutationForms::Style::formal
                                   ? SalutationForms::Style::casual
                                   : SalutationForms::Style::formal);
    return holdsName(other) ? other : chosen;
}

}  // namespace

QString greetingLine(const QString& received, const QString& instruction,
                     const std::optional<RecipientGuess>& guess, const SalutationForms& forms,
                     const RecipientDetector& detector) {
    // A greeting near the start of the message makes the answer formal. This sets the style for
    // steps 2 and 3 and picks the final fallback; step 1 does not use it.
    const bool formal = MessageDetectors::hasGreetingNearStart(received);
    const auto style = formal ? SalutationForms::Style::formal : SalutationForms::Style::casual;

    // 1. The user named the addressee: always German and formal.
    if (const auto titled = titledName(instruction)) {
        // The pattern admits three titles, so whatever is not "Frau" is "Herr" or "Herrn".
        const SalutationGender gender = titled->title.toLower().startsWith(QLatin1String("frau"))
                                            ? SalutationGender::female
                                            : SalutationGender::male;
        // A single word is taken as the family name. Of several, the first and the last are used:
        // "Anna Maria Keller" gives "Anna" and "Keller".
        const QStringList nameWords = words(titled->name);
        std::optional<QString> first;
        std::optional<QString> last;
        if (nameWords.size() == 1) {
            first = QString();
            last = nameWords.front();
        } else if (nameWords.size() >= 2) {
            first = nameWords.front();
            last = nameWords.back();
        }
        const QString line = filled(
            SalutationForms::templateFor(SalutationLanguage::german,
                                         SalutationForms::Style::formal, gender, forms),
            first, last);
        // An empty line falls through to the next source, here and in the two steps below; this is
        // what keeps the result from ever being empty.
        if (!line.isEmpty()) {
            return line;
        }
    }

    // 2. The recipient the user confirmed.
    if (guess && (guess->firstName || guess->lastName)) {
        const QString line = salutationFor(guess->language.value_or(SalutationLanguage::german),
                                           style, guess->gender.value_or(SalutationGender::neutral),
                                           forms, guess->firstName, guess->lastName);
        if (!line.isEmpty()) {
            return line;
        }
    }

    // 3. The writer of the received message, unless the detector found the user's own name.
    const RecipientGuess detected = detector.detect({received});
    // The last word of the greeted name is compared, so "Frau Anna Feld" is tested as "Feld". If
    // the detector came up with that same word, it read the user's name and its result is dropped.
    // A name that was not detected equals nothing.
    const auto ownLast = lastWord(MessageDetectors::nameFromGreeting(received).greeted);
    const bool isOwnName =
        ownLast && (detected.lastName == *ownLast || detected.firstName == *ownLast);
    if (!isOwnName && (detected.firstName || detected.lastName)) {
        const QString line =
            salutationFor(detected.language.value_or(SalutationLanguage::german), style,
                          detected.gender.value_or(SalutationGender::neutral), forms,
                          detected.firstName, detected.lastName);
        if (!line.isEmpty()) {
            return line;
        }
    }

    return formal ? QStringLiteral("Guten Tag,") : QStringLiteral("Hallo,");
}

QString replyPrompt(const QString& instruction, const QString& received,
                    const std::optional<RecipientGuess>& guess, const SalutationForms& forms,
                    const RecipientDetector& detector) {
    QString prompt = QStringLiteral(
        "Der folgende Text ist eine Nachricht, die ich ERHALTEN habe. Verfasse meine Antwort an "
        "die Person, die mir geschrieben hat: beginne mit einer passenden Anrede an diese Person, "
        "bedanke dich kurz für die Nachricht, beantworte dann die inhaltlichen Punkte und "
        "schließe mit einer Grußformel. Übernimm die Förmlichkeit (Du/Sie) der erhaltenen "
        "Nachricht.");
    const MessageDetectors::GreetingNames names = MessageDetectors::nameFromGreeting(received);
    // Each sentence is added only when its name was found; with neither, the general request above
    // has to do.
    if (names.signer) {
        prompt += QStringLiteral("\nDie Nachricht ist unterschrieben von „") + *names.signer +
                  QStringLiteral("“ – DIESE Person hat mir geschrieben, adressiere die Antwort an sie.");
    }
    if (names.greeted) {
        prompt += QStringLiteral("\nDie Anrede „") + *names.greeted +
                  QStringLiteral("“ in der Nachricht meint MICH – diesen Namen NICHT als Anrede der "
                                 "Antwort verwenden, sondern als meine Unterschrift am Ende.");
    }
    // Trimmed only for this sentence, so that a blank instruction adds none; greetingLine() gets
    // the instruction as given.
    const QString trimmedInstruction = instruction.trimmed();
    if (!trimmedInstruction.isEmpty()) {
        prompt += QStringLiteral("\nMeine Anweisung für die Antwort: ") + trimmedInstruction;
    }
    prompt += QStringLiteral(
        "\nSchließe mit einer Grußformel (z. B. „Freundliche Grüsse“) und meiner Unterschrift.");
    prompt += QStringLiteral("\nUnterschreibe NIEMALS mit dem Namen der Person, an die die Antwort geht.");
    // This stays the last part of the prompt, since callers are promised that it ends with the
    // quoted line.
    prompt += QStringLiteral("\nWICHTIG: Beginne deine Antwort exakt mit dieser Zeile: \"") +
              greetingLine(received, instruction, guess, forms, detector) + QLatin1Char('"');
    return prompt;
}

QString fixGreetingLine(const QString& draft, const QString& received, const QString& instruction,
                        const std::optional<RecipientGuess>& guess, const SalutationForms& forms,
                        const RecipientDetector& detector) {
    const QString greeting = greetingLine(received, instruction, guess, forms, detector);
    const MessageDetectors::GreetingNames names = MessageDetectors::nameFromGreeting(received);

    QStringList lines = draft.split(QLatin1Char('\n'));
    qsizetype index = -1;
    // Blank lines at the top are skipped but not removed, so the draft keeps them when it is
    // joined again.
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (!isBlank(lines[i])) {
            index = i;
            break;
        }
    }
    if (index < 0) {
        return draft;
    }
    // Refers to the element itself, so what is needed from the line has to be read before
    // lines[index] is assigned.
    const QString& line = lines[index];
    // Tested on the line as written: an indented line is no greeting line.
    const bool isGreeting = isGreetingLine(line);
    // "Hallo Tom!" and the greeting "Hallo Tom," both come down to "Hallo Tom", which marks them
    // as the same greeting.
    const QString core = stripped(line, u" ,;:!");
    const QString trimmedLine = trimmedWhiteSpace(line);
    const auto addresseeLast = lastWord(names.greeted);
    const auto signerLast = lastWord(names.signer);

    // The names are tested before they are dereferenced, so an unknown name switches its case off.
    // Only the third case works on a line without a greeting's opening words.
    const bool replace =
        // The same greeting, punctuated or spaced differently.
        (isGreeting && core == stripped(greeting, u" ,") && trimmedLine != greeting) ||
        // The user named the addressee.
        (titledName(instruction) && isGreeting && trimmedLine != greeting) ||
        // The model greeted the user instead of the writer.
        (addresseeLast && containsName(line, *addresseeLast)) ||
        // The greeting names someone other than the writer.
        (isGreeting && signerLast && !containsName(line, *signerLast));
    if (!replace) {
        return draft;
    }
    // Only the greeting goes: a sentence the model wrote on the same line stays, below it.
    const QString rest = trimmedWhiteSpace(QStringView(line).sliced(greetingEnd(line, addresseeLast)));
    // With the greeting "Guten Tag," a first line "Hallo Feld, danke für alles." becomes "Guten
    // Tag,", an empty line and "danke für alles.". The rest is a copy of its own, so overwriting
    // the line it came from does not touch it.
    lines[index] = rest.isEmpty() ? greeting : greeting + QStringLiteral("\n\n") + rest;
    return lines.join(QLatin1Char('\n'));
}

QString fixSignatureLine(const QString& draft, const QString& received, const QString& instruction) {
    const MessageDetectors::GreetingNames names = MessageDetectors::nameFromGreeting(received);

    // The whole name is what gets written, its last word is what a line is searched for: "Frau
    // Anna Feld" gives "Anna Feld" and "Feld".
    std::optional<QString> ownName;
    std::optional<QString> ownLast;
    if (names.greeted) {
        QString own = *names.greeted;
        // The blank at the end of each title matters: without it "Herrmann" would lose its first
        // letters.
        own.remove(QStringLiteral("Herrn "));
        own.remove(QStringLiteral("Herr "));
        own.remove(QStringLiteral("Frau "));
        ownName = own;
        ownLast = lastWord(own);
    }

    // Holds up to two last words, the signer's and that of the addressee named in the instruction;
    // a signature with either counts as the recipient's.
    QStringList recipientNames;
    if (const auto signerLast = lastWord(names.signer)) {
        recipientNames.append(*signerLast);
    }
    if (const auto titled = titledName(instruction)) {
        if (const auto last = lastWord(titled->name)) {
            recipientNames.append(*last);
        }
    }

    QStringList lines = draft.split(QLatin1Char('\n'));
    qsizetype index = -1;
    // Searches from the end, so blank lines after the signature are passed over and stay in the
    // draft.
    for (qsizetype i = lines.size() - 1; i >= 0; --i) {
        if (!isBlank(lines[i])) {
            index = i;
            break;
        }
    }
    if (index < 0) {
        return draft;
    }
    const QString& line = lines[index];
    const qsizetype wordCount = words(line).size();
    bool mentionsRecipient = false;
    for (const QString& name : recipientNames) {
        mentionsRecipient = mentionsRecipient || containsName(line, name);
    }
    const bool mentionsOwn = ownLast && containsName(line, *ownLast);
    bool closingAbove = false;
    // Only the nearest written line above counts, so an empty line between the closing phrase and
    // the signature does no harm. A draft of one line has none above it.
    for (qsizetype i = index - 1; i >= 0; --i) {
        if (!isBlank(lines[i])) {
            closingAbove = isClosingLine(lines[i]);
            break;
        }
    }

    // This check has to come before both rewrites: a line of six words is taken for a sentence
    // even if it names the recipient, and the user's own name keeps a line even when the
    // recipient's stands beside it.
    if (wordCount > 5 || mentionsOwn) {
        return draft;
    }
    // Under "Viele Grüße", the signature "Tom Keller" of a message signed by Keller becomes "Feld"
    // when that message greets "Frau Feld". If it greets nobody, the line is dropped and the draft
    // ends with the closing phrase.
    if (mentionsRecipient) {
        if (ownName) {
            lines[index] = *ownName;
        } else {
            lines.removeAt(index);
        }
        return lines.join(QLatin1Char('\n'));
    }
    // Catches a short line that names neither side, such as "[Name]" under "Freundliche Grüße".
    // Without a known own name it stays as the model wrote it.
    if (closingAbove && ownName) {
        lines[index] = *ownName;
        return lines.join(QLatin1Char('\n'));
    }
    return draft;
}

}  // namespace ReplyPrompt
