#pragma once

#include "PIIMatch.h"

#include <QList>
#include <QString>
#include <QStringList>

class EntityFinder;

// Finds the personal data in a text that is about to leave the computer for a cloud language
// model: e-mail addresses (also written out, "anna (at) example.de"), postal addresses, phone
// numbers, IBANs, payment-card numbers, amounts of money, identification numbers (also British
// National Insurance numbers, German number plates and account numbers of 8 digits or more
// after "Konto"/"account number"), birth dates, places in the origin lines of official forms
// ("Heimatort: …") and of birth ("geboren in …"), and names of people.
//
// The detectors run in a fixed order (e-mail, addresses and phones, IBAN, card, amount,
// identification number, birth date, origin line, name); a text is reported once, under the
// category of the first detector that finds it. German first, with English, French and Italian
// forms beside it.
//
// Only texts that stand in the text as written are reported. Numbers that name no person are
// left alone: the value after an order, invoice or article label ("Bestellnummer 123456789"),
// a number with a currency beside it, and the digits of dates.
//
// Pure: nothing is kept between calls apart from the patterns, which are compiled once, on
// first use, even when two threads arrive together. May run on any thread. Never fails; lengths
// are counted in user-perceived characters.
class PIIMasker {
public:
    // The matches in the order they were accepted; no two share an `original`. Amounts of money
    // are looked for only when `includeAmounts` is true. Addresses, phone numbers and dates
    // come from `finder`; the overload without one uses a finder for the system locale's region.
    static QList<PIIMatch> detect(const QString& text, bool includeAmounts);
    static QList<PIIMatch> detect(const QString& text, bool includeAmounts,
                                  const EntityFinder& finder);

    // The steps of detect() that are more than one pattern, for tests.
    // Dates with a birth-date keyword ("Geburtsdatum", "geb.", "born", "né le", ...) shortly
    // before or after them in the same sentence ("Geburtstag: 01.01.1970", "Ich bin am 3. März
    // 1985 geboren."), in text order.
    static QStringList findBirthdates(const QString& text, const EntityFinder& finder);
    // The values of lines such as "Geburtsort: Bern", "Heimatort: Luzern" (any letter case).
    static QStringList findOriginLineValues(const QString& text);
    // Places of birth: "geboren in Dresden", "born on 12 March 1980 in Leeds", "in Köln
    // geboren".
    static QStringList findBirthplaces(const QString& text);
    // What may be personal but cannot be told for sure, for the user to decide: a capitalised
    // word after a keyword of birth or origin ("aufgewachsen in Leipzig", "originally from
    // Cork", "Herkunft: Polen") as `address`, a short number after an account label ("Konto
    // 1234567") or the number after a customer or member label ("Kundennummer 48213") as
    // `idNumber`. Not part of detect(); in text order, each once.
    static QList<PIIMatch> findLikely(const QString& text);
    // Names of people from salutations, the recipient recogniser, the writer's introduction
    // ("Mein Name ist …", "Ich bin …", "I'm …"), a name label ("Name: Müller, Hans", surname
    // first as well) and known first names with the capitalised word after them on the same
    // line; longest first, each once regardless of letter case. A word followed by a colon is a
    // label, never a name.
    static QStringList findNames(const QString& text);

    // The 15 lower-case title words the name finder drops ("herr", "frau", "dr", "mr", ...).
    static const QStringList& titleWords();
    // The 16 lower-case birth-date keywords (German, English, French, Italian).
    static const QStringList& birthdateKeywords();
};
