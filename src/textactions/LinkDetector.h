#pragma once

#include <QString>
#include <QStringList>

// Finds web links in running text. Detected are:
//   - URLs beginning "http://" or "https://" (the scheme in any letter case; the result writes
//     it in lower case) with a host that begins with a letter or digit;
//   - bare hosts beginning "www." with at least one more dot-separated label
//     ("www.example.com/path"), returned with "http://" in front.
// A link must not continue a word (no letter, digit, "@", ".", "/" or "-" right before it) and
// runs to the next white space or one of < > " ' ` { } | \ ^. Trailing punctuation
// (. , ; : ! ?) and closing brackets without an opening partner inside the link are left out,
// so "(see https://example.com/a_(b))." gives "https://example.com/a_(b)".
// Not detected: hosts without "www." and a scheme, other schemes (ftp, mailto), e-mail addresses.
// Linear in the text; the pattern is compiled once. Callable from any thread.
class LinkDetector {
public:
    // The links in the order they stand in `text`, repeats included.
    static QStringList findLinks(const QString& text);
};
