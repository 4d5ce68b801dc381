#pragma once

#include <QString>
#include <QStringView>
#include <array>
#include <optional>

// Cheap heuristics that tell what kind of text the user copied. Pure; callable from any
// thread. "Characters" are grapheme clusters; the word lists are lower case and matched as
// substrings of the lowercased text unless said otherwise.
namespace MessageDetectors {

// Openers of a greeting. looksLikeEmail uses them as they stand (trailing space included, so
// "Hallo," does not count); nameFromGreeting trims them ("hallo").
inline constexpr std::array<QStringView, 9> greetingOpeners = {
    u"sehr geehrte", u"guten tag", u"hallo ", u"liebe ", u"lieber ", u"grüezi",
    u"dear ",        u"hi ",       u"hello "};

// Closing phrases. Used trimmed by nameFromGreeting, so "lg" also matches inside "folgende".
inline constexpr std::array<QStringView, 14> closingPhrases = {
    u"freundliche grüsse", u"freundlichen grüßen", u"freundliche grüße", u"viele grüße",
    u"beste grüße",        u"liebe grüße",         u"lg ",               u"vg ",
    u"best regards",       u"kind regards",        u"sincerely",         u"danke im voraus",
    u"thanks",             u"thank you"};

inline constexpr std::array<QStringView, 7> mailHeaderMarkers = {
    u"von:", u"an:", u"betreff:", u"from:", u"to:", u"subject:", u"gesendet:"};

// Words that are never part of a greeted name (nor are the one-word greetingOpeners).
inline constexpr std::array<QStringView, 15> greetingWords = {
    u"sehr",  u"geehrte", u"geehrter", u"guten", u"tag",  u"morgen", u"abend", u"liebe",
    u"lieber", u"hallo",  u"hi",       u"hey",   u"moin", u"servus", u"dear"};

// True for a received message worth answering: at least 81 characters and at least two of
// a greeting opener in the first 300 characters, a closing phrase in the last 300, a mail
// header marker ("von:", "subject:", ...) in the first 300.
bool looksLikeEmail(const QString& text);

struct GreetingNames {
    // The line under the closing phrase that names the writer ("Anna Schmidt").
    std::optional<QString> signer;
    // The name the opening greeting uses ("Frau Müller" of "Sehr geehrte Frau Müller,").
    std::optional<QString> greeted;

    bool operator==(const GreetingNames&) const = default;
};

// Reads who signed a received message and whom it greets.
// Greeted: the first non-empty line, cut at its first comma, that begins with a greeting
// opener or a lower-case letter and has 1 to 7 words; the name is the first capitalised word
// that is no greeting word or one-word opener and all words after it, at most 4, each capitalised.
// Signer: among the last 8 lines, the lowest that contains a closing phrase; below it, the
// first line of at most 4 words without "@", "http" or a digit that begins with an upper-case
// character, returned whole.
GreetingNames nameFromGreeting(const QString& text);

// True when the first 300 characters contain "sehr geehrte", "guten tag" or "dear " (any case).
bool hasGreetingNearStart(const QString& text);

// True when the first 400 characters (case as written) contain "{", "$ ", "</" or a line feed
// followed by four spaces, or begin with "git " or "#!".
bool looksLikeCode(const QString& text);

}  // namespace MessageDetectors
