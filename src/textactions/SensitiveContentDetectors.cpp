#include "SensitiveContentDetectors.h"

#include <TextHelpers.h>

#include <QChar>
#include <QStringList>
#include <QTextBoundaryFinder>

#include <algorithm>
#include <array>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace {

// One user-perceived character, with what the tests ask of it.
struct Character {
    QStringView text;
    char32_t first = 0;       // its first scalar, which carries the Unicode properties
    bool singleScalar = true;

    bool isLetter() const { return QChar::isLetter(first); }
    bool isNumber() const { return QChar::isNumber(first); }
    bool isWhitespace() const { return QChar::isSpace(first); }
    bool isLowercase() const { return QChar::isLower(first); }
    bool isUppercase() const { return QChar::isUpper(first); }
    bool is(char16_t c) const { return text.size() == 1 && text.front() == QChar(c); }

    // The digit 0...9 this character stands for, in any script; none for a character that is no
    // digit, carries a combining mark or stands for a larger number (such as a Roman twelve).
    std::optional<int> digitValue() const {
        if (!singleScalar) return std::nullopt;
        const int value = QChar::digitValue(first);
        if (value < 0 || value > 9) return std::nullopt;
        return value;
    }
};

char32_t firstScalar(QStringView text) {
    if (text.size() >= 2 && text[0].isHighSurrogate() && text[1].isLowSurrogate()) {
        return QChar::surrogateToUcs4(text[0], text[1]);
    }
    return text.isEmpty() ? 0 : text[0].unicode();
}

// `text` split into characters. Callers bound the length first.
std::vector<Character> charactersOf(QStringView text) {
    std::vector<Character> characters;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text.data(), text.size());
    qsizetype start = 0;
    while (start < text.size()) {
        qsizetype end = finder.toNextBoundary();
        if (end <= start) end = text.size();
        const QStringView piece = text.sliced(start, end - start);
        const char32_t first = firstScalar(piece);
        characters.push_back({piece, first, piece.size() == (QChar::requiresSurrogates(first) ? 2 : 1)});
        start = end;
    }
    return characters;
}

// `text` without the UTF-16 units in `drop`; none once the result would pass `maxUnits`.
std::optional<QString> removing(QStringView text, std::u16string_view drop, qsizetype maxUnits) {
    QString result;
    result.reserve(std::min(text.size(), maxUnits));
    for (const QChar c : text) {
        if (drop.find(c.unicode()) != std::u16string_view::npos) continue;
        if (result.size() == maxUnits) return std::nullopt;
        result.append(c);
    }
    return result;
}

bool countIsBetween(QStringView text, qsizetype low, qsizetype high) {
    return !TextHelpers::hasMoreCharactersThan(text, high) && TextHelpers::characterCount(text) >= low;
}

bool isASCIILetter(const Character& c) {
    return c.text.size() == 1 && ((c.first >= 'A' && c.first <= 'Z') || (c.first >= 'a' && c.first <= 'z'));
}

// Published prefixes of credentials; the rest of such a token is checked in isSecretToken.
constexpr std::array<std::u16string_view, 25> kTokenPrefixes{
    u"sk-",                                                    // AI-model service secret keys
    u"ghp_", u"gho_", u"ghu_", u"ghs_", u"ghr_", u"github_pat_",  // GitHub
    u"xoxb-", u"xoxp-", u"xoxa-", u"xoxr-", u"xapp-",          // Slack
    u"glpat-",                                                 // GitLab personal access tokens
    u"AKIA",                                                   // AWS access-key identifiers
    u"AIza",                                                   // Google API keys
    u"ntn_",                                                   // Notion integration tokens
    u"secret_",                                                // integration secrets
    u"pk_live_", u"sk_live_", u"rk_live_",                     // Stripe live keys
    u"hf_",                                                    // Hugging Face access tokens
    u"npm_",                                                   // npm tokens
    u"dop_v1_",                                                // DigitalOcean personal tokens
    u"figd_",                                                  // Figma personal tokens
    u"lin_api_",                                               // Linear API keys
};

// Characters that mark code, paths and prose rather than a password.
constexpr std::u16string_view kRefusedPasswordCharacters = u"/\\(){}[]<>;,=";

// What joins the parts of a word ("Baden-Württemberg", "O’Brien"), of an address's local part
// and of a file name. The apostrophe in both its typewriter and its typographic form.
constexpr std::u16string_view kWordJoiners = u"-.'\u2019";
constexpr std::u16string_view kLocalPartJoiners = u"._-+'\u2019";
constexpr std::u16string_view kFileNameJoiners = u"-_.";

using CharacterSpan = std::span<const Character>;

bool isAnyOf(const Character& c, std::u16string_view set) {
    return c.text.size() == 1 && set.find(c.text.front().unicode()) != std::u16string_view::npos;
}

bool isLetterOrNumber(const Character& c) { return c.isLetter() || c.isNumber(); }

// Runs of characters that `isPart` accepts, each joined to the next by one character of
// `joiners`; neither end is a joiner. "Baden-Württemberg" with letters and "-".
template <typename IsPart>
bool isJoinedRuns(CharacterSpan characters, IsPart isPart, std::u16string_view joiners) {
    if (characters.empty()) return false;
    bool afterPart = false;
    for (const Character& c : characters) {
        if (isAnyOf(c, joiners)) {
            if (!afterPart) return false;
            afterPart = false;
        } else if (isPart(c)) {
            afterPart = true;
        } else {
            return false;
        }
    }
    return afterPart;
}

// A word of letters whose parts are joined by hyphens, dots or apostrophes and nothing else:
// "Baden-Württemberg", "O’Brien-Schmidt", "Max.Mustermann".
bool isJoinedWord(CharacterSpan characters) {
    return isJoinedRuns(characters, [](const Character& c) { return c.isLetter(); }, kWordJoiners);
}

// A host name of at least two labels: letters, numbers and inner hyphens, joined by dots, the
// last label of letters only ("mail.example-shop.de").
bool isHostName(CharacterSpan characters) {
    const auto dot = std::find_if(characters.rbegin(), characters.rend(),
                                  [](const Character& c) { return c.is(u'.'); });
    if (dot == characters.rend()) return false;
    const auto lastLabel = characters.last(std::size_t(dot - characters.rbegin()));
    const auto labels = characters.first(characters.size() - lastLabel.size() - 1);
    if (lastLabel.size() < 2 ||
        !std::all_of(lastLabel.begin(), lastLabel.end(), [](const Character& c) { return c.isLetter(); })) {
        return false;
    }
    // Each label is a run of letters and numbers joined by hyphens; labels are joined by dots.
    bool atLabelStart = true;
    const Character* previous = nullptr;
    for (const Character& c : labels) {
        if (c.is(u'.')) {
            if (atLabelStart || previous->is(u'-')) return false;
            atLabelStart = true;
        } else if (c.is(u'-')) {
            if (atLabelStart) return false;
        } else if (isLetterOrNumber(c)) {
            atLabelStart = false;
        } else {
            return false;
        }
        previous = &c;
    }
    return !atLabelStart && !previous->is(u'-');
}

// An e-mail address: a local part of letters and numbers joined by ".", "_", "-", "+" or an
// apostrophe, "@", and a host name. "Max.Mustermann@example.com".
bool isEmailAddress(CharacterSpan characters) {
    const auto at = std::find_if(characters.begin(), characters.end(),
                                 [](const Character& c) { return c.is(u'@'); });
    if (at == characters.end()) return false;
    const std::size_t localLength = std::size_t(at - characters.begin());
    return isJoinedRuns(characters.first(localLength), isLetterOrNumber, kLocalPartJoiners) &&
           isHostName(characters.subspan(localLength + 1));
}

// A link that carries no "/": "www." and a host name, or "mailto:" and an e-mail address (the
// scheme in any letter case).
bool isLinkWithoutPath(QStringView text, CharacterSpan characters) {
    if (text.startsWith(u"www.", Qt::CaseInsensitive)) return isHostName(characters.subspan(4));
    if (text.startsWith(u"mailto:", Qt::CaseInsensitive)) return isEmailAddress(characters.subspan(7));
    return false;
}

// A file name with an extension: a name of letters and numbers joined by "-", "_" or ".", a
// dot, and an extension of one to five ASCII letters and digits that begins with a letter and
// keeps one letter case ("Bericht_Q3-2024.pdf", "SCAN_0001.JPG"). An extension in mixed case,
// as in "Kx9_mP2.vL5q", is how generated strings look, not file names.
bool isFileName(CharacterSpan characters) {
    const auto dot = std::find_if(characters.rbegin(), characters.rend(),
                                  [](const Character& c) { return c.is(u'.'); });
    if (dot == characters.rend()) return false;
    const auto extension = characters.last(std::size_t(dot - characters.rbegin()));
    const auto stem = characters.first(characters.size() - extension.size() - 1);
    if (extension.empty() || extension.size() > 5 || !isASCIILetter(extension.front())) return false;
    bool hasLower = false, hasUpper = false;
    for (const Character& c : extension) {
        const bool isASCIIDigit = c.text.size() == 1 && c.first >= '0' && c.first <= '9';
        if (!isASCIILetter(c) && !isASCIIDigit) return false;
        hasLower = hasLower || c.isLowercase();
        hasUpper = hasUpper || c.isUppercase();
    }
    if (hasLower && hasUpper) return false;
    return isJoinedRuns(stem, isLetterOrNumber, kFileNameJoiners);
}

constexpr std::u16string_view kPEMBeginMarker = u"-----BEGIN";
constexpr std::u16string_view kPEMPrivateKeyLabel = u"PRIVATE KEY-----";
// Every Base64url-encoded JSON Web Token header ("{"...) begins so.
constexpr std::u16string_view kJWTPrefix = u"eyJ";

}  // namespace

bool containsNonDigit(const QString& text) {
    for (qsizetype i = 0; i < text.size(); ++i) {
        char32_t scalar = text[i].unicode();
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            scalar = QChar::surrogateToUcs4(text[i], text[i + 1]);
            ++i;
        }
        if (QChar::category(scalar) != QChar::Number_DecimalDigit) return true;
    }
    return false;
}

bool isOneTimeCode(const QString& text) {
    const QStringView trimmed = QStringView(text).trimmed();
    if (trimmed.isEmpty() || TextHelpers::hasMoreCharactersThan(trimmed, 10)) return false;
    const QString compact = *removing(trimmed, u" -", trimmed.size());
    if (TextHelpers::scalarCount(trimmed) - TextHelpers::scalarCount(compact) > 1) return false;
    const qsizetype scalars = TextHelpers::scalarCount(compact);
    if (scalars < 4 || scalars > 8) return false;
    return !containsNonDigit(compact);
}

bool isCardNumber(const QString& text) {
    // A digit takes at most two UTF-16 units, so a longer rest cannot be 19 digits.
    const std::optional<QString> compact = removing(QStringView(text).trimmed(), u" -", 19 * 2);
    if (!compact || !countIsBetween(*compact, 13, 19)) return false;
    const std::vector<Character> characters = charactersOf(*compact);
    for (const Character& c : characters) {
        if (!c.isNumber()) return false;
    }

    const QString firstTwo = characters[0].text.toString() + characters[1].text.toString();
    const bool knownIssuer = compact->startsWith(u'4') ||
                             (firstTwo >= QLatin1String("51") && firstTwo <= QLatin1String("55")) ||
                             compact->startsWith(u"22") || compact->startsWith(u"34") ||
                             compact->startsWith(u"37") || compact->startsWith(u"6011") ||
                             compact->startsWith(u"65") || compact->startsWith(u"36") ||
                             compact->startsWith(u"30");
    if (!knownIssuer) return false;

    int sum = 0;
    int position = 0;
    for (auto it = characters.rbegin(); it != characters.rend(); ++it, ++position) {
        const std::optional<int> digit = it->digitValue();
        if (!digit) return false;
        int value = *digit;
        if (position % 2 == 1) {
            value *= 2;
            if (value > 9) value -= 9;
        }
        sum += value;
    }
    return sum % 10 == 0;
}

bool isPasswordLike(const QString& text) {
    const QStringView trimmed = QStringView(text).trimmed();
    if (!countIsBetween(trimmed, 12, 64)) return false;

    const std::vector<Character> characters = charactersOf(trimmed);
    bool hasSymbol = false, hasLower = false, hasUpper = false, hasNumber = false;
    for (const Character& c : characters) {
        if (c.isWhitespace()) return false;
        if (c.text.size() == 1 && kRefusedPasswordCharacters.find(c.text.front().unicode()) !=
                                      std::u16string_view::npos) {
            return false;
        }
        if (!c.isLetter() && !c.isNumber()) hasSymbol = true;
        hasLower = hasLower || c.isLowercase();
        hasUpper = hasUpper || c.isUppercase();
        hasNumber = hasNumber || c.isNumber();
    }
    if (!hasSymbol) return false;
    if (int(hasLower) + int(hasUpper) + int(hasNumber) < 2) return false;

    // Everyday texts of the same shape. Paths, and links with a path, were refused above by
    // their "/" or "\".
    return !isJoinedWord(characters) && !isEmailAddress(characters) &&
           !isLinkWithoutPath(trimmed, characters) && !isFileName(characters);
}

bool isSecretToken(const QString& text) {
    const QStringView trimmed = QStringView(text).trimmed();
    // A key block spans lines, so it is recognised before the one-word rules below.
    if (trimmed.contains(kPEMBeginMarker) && trimmed.contains(kPEMPrivateKeyLabel)) return true;

    if (!countIsBetween(trimmed, 16, 400)) return false;
    const std::vector<Character> characters = charactersOf(trimmed);
    for (const Character& c : characters) {
        if (c.isWhitespace()) return false;
    }

    if (trimmed.startsWith(kJWTPrefix)) {
        if (trimmed.split(u'.', Qt::SkipEmptyParts).size() == 3) return true;
    }

    for (const std::u16string_view prefix : kTokenPrefixes) {
        const QStringView prefixView(prefix.data(), qsizetype(prefix.size()));
        if (!trimmed.startsWith(prefixView)) continue;
        const QStringView rest = trimmed.sliced(prefixView.size());
        const std::vector<Character> restCharacters = charactersOf(rest);
        if (restCharacters.size() < 12) continue;
        bool hasNumber = false, allowed = true;
        for (const Character& c : restCharacters) {
            hasNumber = hasNumber || c.isNumber();
            if (!c.isLetter() && !c.isNumber() && !c.is(u'-') && !c.is(u'_')) {
                allowed = false;
                break;
            }
        }
        if (hasNumber && allowed) return true;
    }
    return false;
}

bool isIBAN(const QString& text) {
    // Upper-casing one scalar (two UTF-16 units at most) gives at least one character, so a
    // longer rest cannot make 34 characters.
    const std::optional<QString> compact = removing(QStringView(text).trimmed(), u" ", 34 * 2);
    if (!compact) return false;
    const QString candidate = compact->trimmed().toUpper();
    if (!countIsBetween(candidate, 15, 34)) return false;

    const std::vector<Character> characters = charactersOf(candidate);
    if (!isASCIILetter(characters[0]) || !isASCIILetter(characters[1])) return false;
    if (!characters[2].isNumber() || !characters[3].isNumber()) return false;
    for (std::size_t i = 4; i < characters.size(); ++i) {
        if (!characters[i].isNumber() && !isASCIILetter(characters[i])) return false;
    }

    // The country code and check digits go to the end; letters count as 10...35. The remainder
    // stays below 97, so no big numbers are needed.
    int remainder = 0;
    for (std::size_t n = 0; n < characters.size(); ++n) {
        const Character& c = characters[(n + 4) % characters.size()];
        int value;
        if (isASCIILetter(c)) {
            value = int(c.first) - 55;
        } else if (const std::optional<int> digit = c.digitValue()) {
            value = *digit;
        } else {
            return false;
        }
        remainder = (value < 10 ? remainder * 10 + value : remainder * 100 + value) % 97;
    }
    return remainder == 1;
}
