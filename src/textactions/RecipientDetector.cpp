/*
 * Guesses from text sources who a message is addressed to: first and last name, gender and
 * language. detect() walks the sources in order and stops at the first for which detectOne() finds
 * a person. detectOne() tries a bare name, then a mail header, a sign-off, a greeting and at last
 * a mail address. These steps share the word helpers and assignNames(), and they take the gender
 * from an explicit title or greeting before asking the first-name lookup. Language is settled
 * separately, by cue words first and by the recognizer after that, so it can be known even when no
 * person is found.
 */
#include "RecipientDetector.h"

#include "FirstNameLexicon.h"

#include <LanguageRecognizer.h>

#include <QRegularExpression>
#include <QStringView>
#include <array>
#include <utility>

namespace {

using Source = RecipientGuess::GenderSource;

// Lower case and without a final dot, because titleGender() lowers the word and strips dots and
// commas at its ends before comparing. "Mr." is found as "mr", while the inner dot of "sig.ra"
// survives and belongs in the list. A title added to the greeting pattern needs an entry here or
// in the list below to give a gender.
constexpr std::array<QStringView, 10> kMaleTitles = {
    u"herr", u"herrn", u"hr", u"mr", u"mister", u"monsieur", u"m", u"signor", u"signore", u"sig"};
constexpr std::array<QStringView, 12> kFemaleTitles = {
    u"frau",  u"fr",     u"ms",           u"mrs", u"miss", u"madame",
    u"mademoiselle", u"mme", u"mlle", u"signora", u"signorina", u"sig.ra"};
// withoutAcademicTitles() lowers words but strips no dots, so the forms with and without a dot are
// both listed.
constexpr std::array<QStringView, 7> kAcademicTitles = {
    u"dr.", u"prof.", u"dr", u"prof", u"dipl.-ing.", u"mag.", u"ing."};
// Greetings whose form shows the gender, in lower case as fromGreeting() compares them. Neutral
// openings such as "Hallo" or "Dear" are left out, so the name decides there.
constexpr std::array<QStringView, 5> kMaleGreetingWords = {
    u"lieber", u"sehr geehrter", u"cher", u"caro", u"egregio"};
constexpr std::array<QStringView, 4> kFemaleGreetingWords = {
    u"liebe", u"sehr geehrte", u"chère", u"cara"};

// A line of its own above the writer's name; "thanks" and "danke" end many everyday mails.
constexpr std::array<QStringView, 47> kSignOffs = {
    u"mit freundlichen grüßen", u"mit freundlichen gruessen", u"freundliche grüße",
    u"freundliche grüsse",      u"mit freundlichen grüssen",  u"beste grüsse",
    u"herzliche grüsse",        u"liebe grüsse",              u"viele grüsse",
    u"schöne grüsse",           u"besten dank",               u"viele grüße",
    u"viele gruesse",           u"beste grüße",               u"herzliche grüße",
    u"liebe grüße",             u"mit besten grüßen",         u"schöne grüße",
    u"lg",                      u"vg",                        u"mfg",
    u"best regards",            u"kind regards",              u"warm regards",
    u"regards",                 u"best wishes",               u"sincerely",
    u"yours sincerely",         u"cheers",                    u"best",
    u"cordialement",            u"bien cordialement",         u"bien à vous",
    u"amicalement",             u"cordiali saluti",           u"distinti saluti",
    u"saluti",                  u"a presto",                  u"thanks",
    u"thank you",               u"many thanks",               u"thanks again",
    u"thanks a lot",            u"danke",                     u"vielen dank",
    u"merci",                   u"grazie"};

// An initializer_list does not own its elements; the cue arrays last because they initialise the
// static table below. Cues must be lower case, since they are searched for in lowered text.
struct LanguageCues {
    SalutationLanguage language;
    std::initializer_list<QStringView> cues;
};

// In the order they are tested: a German text that also says "bonjour" stays German.
const std::array<LanguageCues, 4>& languageCues() {
    static const std::array<LanguageCues, 4> cues = {{
        {SalutationLanguage::german,
         {u"sehr geehrte", u"herr ", u"frau ", u"herrn ", u"grüße", u"gruesse"}},
        {SalutationLanguage::french,
         {u"bonjour", u"monsieur", u"madame", u"cordialement", u"mme "}},
        {SalutationLanguage::italian,
         {u"gentile", u"buongiorno", u"egregio", u"cordiali saluti", u"distinti saluti",
          u"sig.ra", u"signor"}},
        {SalutationLanguage::english,
         {u"dear ", u"mr. ", u"ms. ", u"mrs. ", u"regards", u"sincerely"}},
    }};
    return cues;
}

// The longest single line, in UTF-16 units, that detectOne() tries as a bare name.
constexpr int kMaxBareNameLength = 60;
// Below this many UTF-16 units the recognizer is not asked.
constexpr int kMinRecognizedLength = 20;
// The recognizer gets at most this many UTF-16 units from the start of a text.
constexpr int kRecognizedPrefixLength = 1000;

// patterns() fills these by position, so the order of the members must match the order of the
// expressions there.
struct Patterns {
    QRegularExpression header;
    QRegularExpression greeting;
    QRegularExpression fullNameAddress;
    QRegularExpression singleNameAddress;
};

QRegularExpression compiled(const QString& pattern) {
    // Unicode properties: \w, \s and the word boundary see letters of every script, as the
    // greeting and address patterns expect for names such as "Müller" or "Çelik".
    QRegularExpression expression(pattern, QRegularExpression::UseUnicodePropertiesOption);
    // A pattern that does not compile would simply never match, so the program stops here with the
    // reason instead.
    if (!expression.isValid()) {
        qFatal("Tavrin/RecipientDetector: pattern does not compile: %s",
               qPrintable(expression.errorString()));
    }
    // Compiles now, so that later matches from any thread only read the expression.
    expression.optimize();
    return expression;
}

// The four fixed patterns, compiled once (a function-local static is initialised thread-safely).
const Patterns& patterns() {
    // Captures, in order: header, 1 the display name before "<"; greeting, 1 the opening, 2 the
    // title if there is one, 3 one to three name words; full address, 1 and 2 the two parts before
    // the at sign; single address, 1 the only part. The callers read these by number. The raw
    // strings need the delimiter "re" because the header pattern contains a parenthesis followed
    // by a quote, which would end a plain raw string.
    static const Patterns instance{
        compiled(QStringLiteral(R"re((?m)^\s*(?:Von|From):\s*"?([^"<\n]+?)"?\s*<)re")),
        compiled(QStringLiteral(
            R"re((?m)^\s*(?:(Sehr geehrte[rs]?|Liebe[r]?|Guten Tag|Hallo|Moin|Servus|Dear|Hi|Hello|Hey|Bonjour|Salut|Chère|Cher|Ciao|Buongiorno|Salve|Gentile|Egregio|Cara|Caro)[ ,]+)(?:(Herr[n]?|Frau|Mr|Ms|Mrs|Miss|Monsieur|Madame|Mademoiselle|Mme|Mlle|M\.|Signora|Signorina|Signore|Signor|Sig\.ra|Sig)\.?\s+)?((?:[A-ZÄÖÜ][\wäöüßàâçéèêëîïôùûáíóú'-]+\.?\s?){1,3})[,!]?\s*$)re")),
        compiled(QStringLiteral(R"re(([A-Za-z][A-Za-z]{1,25})[._-]([A-Za-z][A-Za-z]{1,25})@[\w.-]+\.\w{2,})re")),
        compiled(QStringLiteral(R"re((?<![\w.])([A-Za-z][A-Za-z]{2,25})@[\w.-]+\.\w{2,})re")),
    };
    return instance;
}

// Compares exactly, so callers have to bring the value into the lists' lower-case form first.
template <std::size_t N>
bool contains(const std::array<QStringView, N>& list, const QString& value) {
    for (QStringView entry : list) {
        if (entry == value) {
            return true;
        }
    }
    return false;
}

// Words at the blank only; runs of blanks give no empty words.
QStringList words(const QString& text) {
    return text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

// Drops titles at every position, so "Dr. Anna Müller" and "Anna Müller Dr." both leave "Anna",
// "Müller". The result may be empty.
QStringList withoutAcademicTitles(const QStringList& list) {
    QStringList kept;
    for (const QString& word : list) {
        if (!contains(kAcademicTitles, word.toLower())) {
            kept.append(word);
        }
    }
    return kept;
}

// 2 to 30 characters, an upper-case letter first, then letters, "-" and "'" only.
bool isNameWord(const QString& word) {
    // The length test comes first because front() must not be called on an empty string.
    if (word.size() < 2 || word.size() > 30 || !word.front().isUpper() ||
        !word.front().isLetter()) {
        return false;
    }
    for (QChar c : word) {
        if (!c.isLetter() && c != QLatin1Char('-') && c != QLatin1Char('\'')) {
            return false;
        }
    }
    return true;
}

// True for an empty list, so callers check the number of words themselves.
bool allNameWords(const QStringList& list) {
    for (const QString& word : list) {
        if (!isNameWord(word)) {
            return false;
        }
    }
    return true;
}

// Removes characters of the set from both ends and leaves those inside alone: "sig.ra." with the
// set ".," gives "sig.ra". Text made up of such characters alone gives an empty string.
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

QString strippedOfBlanksAndTabs(QStringView text) { return stripped(text, u" \t"); }

// Lowers the rest of the word too, so "ANNA" and "anna" from an address both become "Anna".
QString capitalized(const QString& word) {
    if (word.isEmpty()) {
        return word;
    }
    return word.left(1).toUpper() + word.mid(1).toLower();
}

QStringList lines(const QString& text) {
    // "\r\n" stands first so that it counts as one break; matched singly, the two characters would
    // yield an extra empty line. Empty lines are kept.
    static const QRegularExpression lineBreak(QStringLiteral("\r\n|[\n\r\u2028\u2029]"));
    return text.split(lineBreak);
}

}  // namespace

// An empty lookup is replaced by FirstNameLexicon, so lexiconGender() can call the member without
// a check. The recognizer may be null; languageByRecognizer() then answers none.
RecipientDetector::RecipientDetector(const LanguageRecognizer* recognizer,
                                     GenderLookup genderForFirstName)
    : m_recognizer(recognizer),
      m_genderForFirstName(genderForFirstName
                               ? std::move(genderForFirstName)
                               : GenderLookup(&FirstNameLexicon::genderForFirstName)) {}

std::optional<SalutationGender> RecipientDetector::lexiconGender(const QString& firstName) const {
    return m_genderForFirstName(firstName);
}

std::optional<SalutationGender> RecipientDetector::titleGender(const QString& word) {
    const QString key = stripped(word.toLower(), u".,");
    if (contains(kMaleTitles, key)) {
        return SalutationGender::male;
    }
    if (contains(kFemaleTitles, key)) {
        return SalutationGender::female;
    }
    return std::nullopt;
}

// Takes the first word as first name and the last as family name, dropping what lies between:
// "Anna Maria Müller" gives "Anna" and "Müller". One word counts as a first name; callers that saw
// a title before a single word handle that case themselves.
void RecipientDetector::assignNames(const QStringList& nameWords, RecipientGuess& guess) {
    if (nameWords.isEmpty()) {
        guess.firstName.reset();
        guess.lastName.reset();
    } else if (nameWords.size() == 1) {
        guess.firstName = nameWords.front();
    } else {
        guess.firstName = nameWords.front();
        guess.lastName = nameWords.back();
    }
}

// Reads the whole text as a name. "Herr Dr. Müller" loses "Herr", which sets the gender, then
// "Dr.", and "Müller" becomes the family name. Two or three name words pass even when no gender is
// found.
std::optional<RecipientGuess> RecipientDetector::parseName(const QString& text) const {
    QStringList list = words(text);
    // Four words leave room for a title before three name words; the stricter limit follows once
    // the titles are gone.
    if (list.isEmpty() || list.size() > 4) {
        return std::nullopt;
    }
    RecipientGuess guess;
    bool titleRemoved = false;
    if (const auto gender = titleGender(list.front())) {
        guess.gender = gender;
        guess.genderSource = Source::explicitMarker;
        list.removeFirst();
        titleRemoved = true;
    }
    list = withoutAcademicTitles(list);
    if (list.isEmpty() || list.size() > 3 || !allNameWords(list)) {
        return std::nullopt;
    }
    if (titleRemoved && list.size() == 1) {
        // "Herr Müller": a title before one word names the family.
        guess.lastName = list.front();
    } else {
        assignNames(list, guess);
    }
    // An explicit title outranks the lookup, so "Herr Andrea Rossi" stays male whatever the lookup
    // says about "Andrea".
    if (!guess.gender && guess.firstName) {
        if (const auto gender = lexiconGender(*guess.firstName)) {
            guess.gender = gender;
            guess.genderSource = Source::nameList;
        }
    }
    // A lone word is a name only when a title or the lexicon vouches for it ("Projektplan" is not).
    if (!guess.gender && list.size() < 2) {
        return std::nullopt;
    }
    return guess;
}

// Reads the sender's display name from the first "Von:" or "From:" line that has a "<" after the
// name. "Müller, Anna" is refused because the comma is not allowed in a name word; detectOne()
// then goes on to the next step.
std::optional<RecipientGuess> RecipientDetector::fromHeader(const QString& text) const {
    const QRegularExpressionMatch match = patterns().header.match(text);
    if (!match.hasMatch()) {
        return std::nullopt;
    }
    const QStringList list = withoutAcademicTitles(words(strippedOfBlanksAndTabs(match.captured(1))));
    if (list.isEmpty() || list.size() > 3 || !allNameWords(list)) {
        return std::nullopt;
    }
    RecipientGuess guess;
    assignNames(list, guess);
    // firstName is set here: the list is not empty, and assignNames() fills it for one word or
    // more.
    if (const auto gender = lexiconGender(*guess.firstName)) {
        guess.gender = gender;
        guess.genderSource = Source::nameList;
    }
    return guess;
}

// Searches from the bottom for a line that is nothing but a sign-off, then reads the name under
// it. Just the last sign-off counts; when no name follows it, earlier ones are not tried.
std::optional<RecipientGuess> RecipientDetector::fromSignOff(const QString& text) const {
    const QStringList all = lines(text);
    qsizetype signOff = -1;
    for (qsizetype i = all.size() - 1; i >= 0; --i) {
        // Blanks go first, then commas and exclamation marks, so "  Viele Grüße," compares as
        // "viele grüße".
        const QString line =
            stripped(strippedOfBlanksAndTabs(all[i]), u",!").toLower();
        if (contains(kSignOffs, line)) {
            signOff = i;
            break;
        }
    }
    if (signOff < 0) {
        return std::nullopt;
    }
    QStringList below;
    // Collects the next three lines that are not empty; blank lines between sign-off and name do
    // not use up the limit.
    for (qsizetype i = signOff + 1; i < all.size() && below.size() < 3; ++i) {
        const QString line = strippedOfBlanksAndTabs(all[i]);
        if (!line.isEmpty()) {
            below.append(line);
        }
    }
    for (const QString& line : below) {
        const QStringList list = withoutAcademicTitles(words(line));
        // At least two words are required, so a lone first name or a single-word company line is
        // passed over and the next line gets its turn.
        if (list.size() < 2 || list.size() > 3 || !allNameWords(list)) {
            continue;
        }
        RecipientGuess guess;
        assignNames(list, guess);
        if (const auto gender = lexiconGender(*guess.firstName)) {
            guess.gender = gender;
            guess.genderSource = Source::nameList;
        }
        return guess;
    }
    return std::nullopt;
}

// Takes the name from the first line that is a complete greeting. "Sehr geehrte Frau Dr. Müller,"
// captures "Sehr geehrte", "Frau" and "Dr. Müller", which gives female and the family name
// "Müller".
std::optional<RecipientGuess> RecipientDetector::fromGreeting(const QString& text) const {
    const QRegularExpressionMatch match = patterns().greeting.match(text);
    if (!match.hasMatch()) {
        return std::nullopt;
    }
    RecipientGuess guess;
    // A title settles the gender, so the greeting word is consulted just when there is none:
    // "Lieber Andrea" is male through "lieber", before the lookup is asked.
    const bool hasTitle = match.hasCaptured(2);
    if (hasTitle) {
        if (const auto gender = titleGender(match.captured(2))) {
            guess.gender = gender;
            guess.genderSource = Source::explicitMarker;
        }
    } else {
        const QString greetingWord = match.captured(1).toLower();
        if (contains(kMaleGreetingWords, greetingWord)) {
            guess.gender = SalutationGender::male;
            guess.genderSource = Source::explicitMarker;
        } else if (contains(kFemaleGreetingWords, greetingWord)) {
            guess.gender = SalutationGender::female;
            guess.genderSource = Source::explicitMarker;
        }
    }
    const QStringList list = withoutAcademicTitles(words(match.captured(3)));
    // The captured words can consist of academic titles alone, as in "Hallo Dr.", which leaves no
    // name.
    if (list.isEmpty() || !allNameWords(list)) {
        return std::nullopt;
    }
    if (hasTitle) {
        // "Sehr geehrte Frau Müller": after a title, one word is the family name.
        guess.lastName = list.back();
        // "Frau Anna Müller" has both names; with one word the first name stays unset, and the
        // lookup below is skipped.
        if (list.size() >= 2) {
            guess.firstName = list.front();
        }
    } else {
        assignNames(list, guess);
    }
    if (!guess.gender && guess.firstName) {
        if (const auto gender = lexiconGender(*guess.firstName)) {
            guess.gender = gender;
            guess.genderSource = Source::nameList;
        }
    }
    return guess;
}

// Last resort, reading names from the part before the at sign. Two parts joined by a dot,
// underscore or hyphen are accepted without a known gender: "anna.mueller" gives "Anna" and
// "Mueller". The single pattern does not start after a dot or inside a word, so "a.mueller" yields
// no name from its tail.
std::optional<RecipientGuess> RecipientDetector::fromEmailAddress(const QString& text) const {
    const QRegularExpressionMatch full = patterns().fullNameAddress.match(text);
    if (full.hasMatch()) {
        RecipientGuess guess;
        guess.firstName = capitalized(full.captured(1));
        guess.lastName = capitalized(full.captured(2));
        if (const auto gender = lexiconGender(*guess.firstName)) {
            guess.gender = gender;
            guess.genderSource = Source::nameList;
        }
        return guess;
    }
    const QRegularExpressionMatch single = patterns().singleNameAddress.match(text);
    if (!single.hasMatch()) {
        return std::nullopt;
    }
    // "info@", "kontakt@": only a first name the lexicon knows is taken for a person.
    const QString firstName = capitalized(single.captured(1));
    const auto gender = lexiconGender(firstName);
    if (!gender) {
        return std::nullopt;
    }
    RecipientGuess guess;
    guess.firstName = firstName;
    guess.gender = gender;
    guess.genderSource = Source::nameList;
    return guess;
}

// Cues are searched for as substrings, and the first language in table order wins. The blank at
// the end of "herr " keeps "herrlich" from counting as German.
std::optional<SalutationLanguage> RecipientDetector::languageFromCues(const QString& text) {
    const QString lowered = text.toLower();
    for (const LanguageCues& entry : languageCues()) {
        for (QStringView cue : entry.cues) {
            if (lowered.contains(cue)) {
                return entry.language;
            }
        }
    }
    return std::nullopt;
}

std::optional<SalutationLanguage> RecipientDetector::languageByRecognizer(
    const QString& text) const {
    if (m_recognizer == nullptr || text.size() < kMinRecognizedLength) {
        return std::nullopt;
    }
    // Limits the work on long texts. If unit 1000 is the first half of a surrogate pair, 999 units
    // are passed on.
    qsizetype length = std::min<qsizetype>(text.size(), kRecognizedPrefixLength);
    // Never cut a surrogate pair in two.
    if (length < text.size() && text[length - 1].isHighSurrogate()) {
        --length;
    }
    return m_recognizer->dominantLanguage(text.left(length));
}

// Looks for cues in each source before the recognizer is asked, so a clear cue in a short source
// beats statistics on a long one.
std::optional<SalutationLanguage> RecipientDetector::languageOfSources(
    const QStringList& sources) const {
    for (const QString& source : sources) {
        if (const auto language = languageFromCues(source)) {
            return language;
        }
    }
    QString longest;
    for (const QString& source : sources) {
        // The strict comparison keeps the earliest of equally long sources. With no sources
        // `longest` stays empty and falls under the recognizer's minimum length.
        if (source.size() > longest.size()) {
            longest = source;
        }
    }
    return languageByRecognizer(longest);
}

// Returns the first step's result that names a person. The order is the precedence: a header beats
// a sign-off, and a sign-off beats a greeting.
std::optional<RecipientGuess> RecipientDetector::detectOne(const QString& text) const {
    const QString trimmed = text.trimmed();
    // A short single line may be nothing but a name. If parseName() refuses it, the line still
    // goes through the steps below, which can find a greeting or an address in it.
    if (trimmed.size() <= kMaxBareNameLength && !trimmed.contains(QLatin1Char('\n'))) {
        if (auto guess = parseName(trimmed)) {
            // Cues alone are used here: "Herr Müller" gives German, but "Anna Müller" leaves the
            // language open for detect() to settle from all sources.
            guess->language = languageFromCues(trimmed);
            return guess;
        }
    }
    for (auto step : {&RecipientDetector::fromHeader, &RecipientDetector::fromSignOff,
                      &RecipientDetector::fromGreeting}) {
        if (auto guess = (this->*step)(trimmed)) {
            guess->language = languageFromCues(trimmed);
            if (!guess->language) {
                guess->language = languageByRecognizer(trimmed);
            }
            return guess;
        }
    }
    // The language stays unset here; detect() fills it in.
    return fromEmailAddress(trimmed);
}

// The first source that yields a person wins, and later sources can then supply just a missing
// language. Blank sources are skipped.
RecipientGuess RecipientDetector::detect(const QStringList& sources) const {
    for (const QString& source : sources) {
        if (source.trimmed().isEmpty()) {
            continue;
        }
        if (auto guess = detectOne(source)) {
            if (!guess->language) {
                guess->language = languageOfSources(sources);
            }
            return *guess;
        }
    }
    // Without a person the names and gender stay unset, but the language of the sources is still
    // reported.
    RecipientGuess empty;
    empty.language = languageOfSources(sources);
    return empty;
}
