// Precision and recall of the personal-data detectors per category on the labelled corpus
// (fixture and generated texts), the share of personal-data characters left in clear, and
// the detection time. A plain program:
//   bench_pii_detectors [--region CH] [--generated N] [--details]
// --details lists, per text of the fixture, what was missed and what was masked needlessly.
//
// A labelled span counts as found when all of it is masked under its own category; a masked
// range counts as correct when it overlaps a labelled span of its category. Masked ranges are
// those of a one-pass masking (longest original first, no overlaps).

#include <EntityFinder.h>
#include <PIICorpus.h>
#include <PIIMasker.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QStringList>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// Appends whole paragraphs until the text is long enough, then cuts it to exactly the requested
// length, so the end usually breaks off inside a paragraph. The length counts UTF-16 units, so an
// umlaut counts as one.
QString germanMail(qsizetype characters) {
    const QString paragraph = QStringLiteral(
        "Sehr geehrte Frau Keller\n\nVielen Dank für Ihre Nachricht vom 3. März. Wie besprochen "
        "überweisen wir CHF 1'250.00 auf das Konto CH93 0076 2011 6238 5295 7. Für Rückfragen "
        "erreichen Sie Herrn Thomas Brunner unter 044 668 18 00 oder thomas.brunner@example.ch. "
        "Die Unterlagen gehen an Bahnhofstrasse 12, 8001 Zürich. Die Sitzung ist am 12.03.2025, "
        "bitte bringen Sie die Offerte und den Projektplan mit.\n\n");
    QString text;
    while (text.size() < characters) text += paragraph;
    return text.left(characters);
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QString region = QStringLiteral("CH");
    int generatedCount = 200;
    const QStringList args = app.arguments();
    // Starts after the program name and stops one short of the last argument, so args[i + 1]
    // always exists. A flag standing last has no value and leaves the default in place.
    for (int i = 1; i + 1 < args.size(); ++i) {
        if (args[i] == u"--region") region = args[i + 1];
        // toInt returns 0 when the value is not a number.
        if (args[i] == u"--generated") generatedCount = args[i + 1].toInt();
    }
    const EntityFinder finder(region);
    const QList<PIICorpus::Text> fixture = PIICorpus::loadFixture();
    // The fixture texts come first here too, so they count in both tables printed below.
    const QList<PIICorpus::Text> corpus = fixture + PIICorpus::generated(18, generatedCount);
    // The one detection call shared by the details, the scores and the timing, so all three use
    // the same finder and region. It holds the finder by reference.
    const auto detect = [&](const QString& text) { return PIIMasker::detect(text, true, finder); };

    if (args.contains(QStringLiteral("--details"))) {
        for (const PIICorpus::Text& entry : fixture) {
            const auto masked = PIICorpus::maskedRanges(entry.text, detect(entry.text));
            // Writes line breaks as a visible \n so that each finding stays on one output line;
            // mid returns a copy, so the corpus text is not changed.
            const auto show = [&](qsizetype start, qsizetype length) {
                return entry.text.mid(start, length).replace(u'\n', QStringLiteral("\\n"));
            };
            for (const PIICorpus::Span& span : entry.spans) {
                bool whole = true;
                // Checks the span position by position and stops at the first one left uncovered.
                // Several masks may cover it together: for a span at 10 of length 5, masks over 10
                // to 11 and 12 to 14 of its category are enough.
                for (qsizetype i = span.start; whole && i < span.start + span.length; ++i) {
                    whole = std::any_of(masked.cbegin(), masked.cend(), [&](const auto& m) {
                        return m.category == span.category && m.start <= i && i < m.start + m.length;
                    });
                }
                if (!whole) {
                    std::printf("%s: missed %s \"%s\"\n", qPrintable(entry.id),
                                qPrintable(PIICategories::rawValue(span.category)),
                                qPrintable(show(span.start, span.length)));
                }
            }
            for (const auto& m : masked) {
                // Both ranges are half-open, so touching is no overlap: a mask at 5 of length 5
                // ends before a span starting at 10, since 10 < 10 fails. One shared character is
                // enough.
                const bool hit = std::any_of(entry.spans.cbegin(), entry.spans.cend(), [&](const auto& s) {
                    return s.category == m.category && m.start < s.start + s.length &&
                           s.start < m.start + m.length;
                });
                if (!hit) {
                    std::printf("%s: needless %s \"%s\"\n", qPrintable(entry.id),
                                qPrintable(PIICategories::rawValue(m.category)),
                                qPrintable(show(m.start, m.length)));
                }
            }
        }
    }

    const auto report = [&](const char* title, const QList<PIICorpus::Text>& texts) {
        const PIICorpus::Scores scores = PIICorpus::score(texts, detect);
        std::printf("\n%s (%lld texts, phone region %s)\n", title, (long long)texts.size(),
                    qPrintable(finder.phoneRegion()));
        std::printf("%-8s %9s %9s %9s %9s %10s %7s\n", "category", "labelled", "found",
                    "masked", "correct", "precision", "recall");
        // Follows the fixed category order, so both tables list their rows alike; a category
        // without an entry in the scores gets no row.
        for (const PIICategory category : kAllPIICategories) {
            const auto it = scores.byCategory.constFind(category);
            if (it == scores.byCategory.constEnd()) continue;
            std::printf("%-8s %9d %9d %9d %9d %9.1f%% %6.1f%%\n",
                        qPrintable(PIICategories::rawValue(category)), it->labelled, it->found,
                        it->predicted, it->correct, 100.0 * it->precision(), 100.0 * it->recall());
        }
        // The check for zero avoids a division by zero when no personal data is labelled.
        // Multiplying by 100.0 first keeps the division in floating point: 3 of 200 gives 1.5%.
        std::printf("personal-data characters left in clear: %lld of %lld (%.1f%%)\n",
                    (long long)scores.personalInClear, (long long)scores.personalCharacters,
                    scores.personalCharacters ? 100.0 * scores.personalInClear / scores.personalCharacters : 0.0);
        std::printf("other characters masked: %lld of %lld (%.1f%%)\n",
                    (long long)scores.otherMasked, (long long)scores.otherCharacters,
                    scores.otherCharacters ? 100.0 * scores.otherMasked / scores.otherCharacters : 0.0);
    };
    report("Fixture", fixture);
    report("Fixture and generated texts", corpus);

    // Needs at least one run, since the middle element of an empty list does not exist. With odd
    // counts the result is the true middle: index 10 of 21 runs, index 1 of 3.
    const auto medianMs = [&](const QString& text, int runs) {
        std::vector<double> times;
        for (int i = 0; i < runs; ++i) {
            QElapsedTimer timer;
            timer.start();
            const auto matches = detect(text);
            // The time is taken before the result is checked, so printing the notice does not
            // count towards it.
            times.push_back(timer.nsecsElapsed() / 1e6);
            if (matches.isEmpty()) std::printf("(nothing found)\n");
        }
        std::sort(times.begin(), times.end());
        return times[times.size() / 2];
    };
    // Both medians are computed before printf writes anything, so a notice about an empty result
    // appears above this line. Each text is built once, outside the timed part.
    std::printf("\ndetect, median: German mail of 6,000 characters %.2f ms; 1 MB text %.0f ms\n",
                medianMs(germanMail(6000), 21), medianMs(germanMail(1 << 20), 3));
    return 0;
}
