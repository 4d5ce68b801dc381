// Recipient detection as the template card and the panel's automatic fill run it on opening:
// three copied mails of 6,000 characters each, with the real language recogniser. The budget is
// 5 ms per detection.
#include <RecipientDetector.h>
#include <linux/ExttextcatLanguageRecognizer.h>

#include <QStringList>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

// A mail body of `length` characters without a greeting, a sign-off, an address or a cue word,
// so every step of the detector runs to its end and the recogniser decides the language.
QString plainMail(int length, int variant) {
    const QStringList sentences = {
        QStringLiteral("Die Lieferung für das Projekt kommt voraussichtlich am Donnerstag an. "),
        QStringLiteral("Bitte prüft die Zahlen im Anhang und gebt mir bis Mittwoch Bescheid. "),
        QStringLiteral("Wir haben die Besprechung auf nächste Woche verschoben, weil zwei fehlen. "),
        QStringLiteral("Der Entwurf liegt im gemeinsamen Ordner, die Kommentare sind eingearbeitet. "),
    };
    QString text;
    for (int i = variant; text.size() < length; ++i) {
        text += sentences[i % sentences.size()];
    }
    text.truncate(length);
    return text;
}

// The same length with a header line and a sign-off: the first source gives the guess at once.
QString signedMail(int length) {
    QString text = QStringLiteral("Von: Julia Weber <julia.weber@example.org>\nBetreff: Lieferung\n\n");
    text += plainMail(length - int(text.size()) - 40, 1);
    text += QStringLiteral("\n\nViele Grüsse\nJulia Weber");
    return text;
}

void BM_DetectThreePlainMails(benchmark::State& state) {
    QTemporaryDir cache;
    const ExttextcatLanguageRecognizer recognizer(cache.path());
    const RecipientDetector detector(&recognizer);
    const QStringList sources = {plainMail(6000, 0), plainMail(6000, 1), plainMail(6000, 2)};
    detector.detect(sources);  // the classifier is loaded on first use
    for (auto _ : state) {
        benchmark::DoNotOptimize(detector.detect(sources));
    }
}
BENCHMARK(BM_DetectThreePlainMails)->Unit(benchmark::kMillisecond);

void BM_DetectSignedMailFirst(benchmark::State& state) {
    QTemporaryDir cache;
    const ExttextcatLanguageRecognizer recognizer(cache.path());
    const RecipientDetector detector(&recognizer);
    const QStringList sources = {signedMail(6000), plainMail(6000, 1), plainMail(6000, 2)};
    detector.detect(sources);
    for (auto _ : state) {
        benchmark::DoNotOptimize(detector.detect(sources));
    }
}
BENCHMARK(BM_DetectSignedMailFirst)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
