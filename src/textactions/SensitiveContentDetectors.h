#pragma once

#include <QString>

// Tests that decide whether a copied text is short-lived secret material, so that capture can
// let it expire soon; the personal-data detectors use the card-number test. Pure functions: they change nothing, keep no state that changes and may
// run on any thread; an input they do not recognise gives false.
//
// Shared terms: "characters" are user-perceived characters (grapheme clusters); "scalars" are
// Unicode code points. To trim is to remove white space and line breaks from both ends.
// Letter, number, white space, lowercase and uppercase are Unicode properties (judged on a
// character's first scalar), so non-Latin letters and non-ASCII digits count. Every test
// rejects a long text before it looks at its content, so a megabyte text costs no more than a
// pass over it.

// True when some scalar of `text` is not a decimal digit (Unicode category Nd, any script);
// false when all are, and false for the empty string.
bool containsNonDigit(const QString& text);

// A verification code: after trimming at most 10 characters; with spaces and hyphens removed
// (at most one of them) 4 to 8 scalars, all decimal digits. "123456", "123 456", "123-456".
bool isOneTimeCode(const QString& text);

// A payment-card number: after trimming and removing spaces and hyphens 13 to 19 numbers that
// begin with a known issuer prefix (4, 51-55, 22, 34, 37, 6011, 65, 36, 30; compared as written,
// in ASCII digits) and pass the Luhn check.
bool isCardNumber(const QString& text);

// A password-like string: after trimming 12 to 64 characters, no white space, none of
// / \ ( ) { } [ ] < > ; , = (which mark code, paths and prose), at least one character that is
// neither letter nor number, and at least two of lowercase letter, uppercase letter and number.
// Not password-like, though of that shape, are everyday texts: a word of letters joined only by
// hyphens, dots or apostrophes ("Baden-Württemberg"), an e-mail address
// ("Max.Mustermann@example.com"), a link without "/" ("www." or "mailto:" before a host or an
// address) and a file name whose extension is one to five ASCII letters and digits in one letter
// case ("Bericht_Q3-2024.pdf"). Generated passwords ("xK9#mP2$vL5q", "Sommer-Regen!2024") stay
// password-like.
bool isPasswordLike(const QString& text);

// A credential: a PEM private-key block (any length, line breaks allowed); or, as one word of 16
// to 400 characters, a JSON Web Token (three dot-separated parts beginning "eyJ") or a token
// with a published vendor prefix ("ghp_", "sk_live_", "AKIA", ...) followed by at least 12
// letters, numbers, "-" or "_" of which at least one is a number.
bool isSecretToken(const QString& text);

// An IBAN: with spaces removed, trimmed and upper-cased, 15 to 34 characters: two ASCII letters,
// two numbers, then numbers and ASCII letters, whose ISO 7064 MOD 97-10 check gives 1.
bool isIBAN(const QString& text);
