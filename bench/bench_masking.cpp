// Masking a prompt before it leaves for a cloud model, with the real detectors: a German mail
// of 6,000 user-perceived characters masked and checked for residuals as the review sheet does
// on opening (budget: 20 ms median on one core), the same on about 1 MB of mails (throughput),
// and the unmasking of a streamed answer after every piece.
#include <MaskingSession.h>
#include <PIIMasker.h>
#include <PIIMatch.h>

#include <QStringList>
#include <QTextBoundaryFinder>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <vector>

namespace {

qsizetype graphemes(const QString& text) {
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype count = 0;
    while (finder.toNextBoundary() != -1) {
        ++count;
    }
    return count;
}

// Personal data of mail number `n`: different people, numbers and amounts per mail, so a long
// text holds many distinct originals as a real mailbox would.
QString personalBlock(int n) {
    static const QStringList first = {QStringLiteral("Anna"), QStringLiteral("Lukas"),
                                      QStringLiteral("Sabine"), QStringLiteral("Jürg"),
                                      QStringLiteral("Marie"), QStringLiteral("Thomas")};
    static const QStringList last = {QStringLiteral("Meier"), QStringLiteral("Brunner"),
                                     QStringLiteral("Keller"), QStringLiteral("Schneider"),
                                     QStringLiteral("Huber"), QStringLiteral("Zürcher")};
    const QString person = first[n % first.size()] + QLatin1Char(' ') + last[(n / 6) % last.size()];
    return QStringLiteral(
               "Sehr geehrte Frau %1,\n\nvielen Dank für Ihre Nachricht. Sie erreichen mich unter "
               "%2 oder per Mail an %3. Die Rechnung über CHF %4.50 überweisen Sie bitte auf das "
               "Konto CH93 0076 2011 6238 5295 7. Meine Adresse lautet Bahnhofstrasse %5, "
               "8001 Zürich. Geburtsdatum: %6.03.1984\n\n")
        .arg(person, QStringLiteral("+41 79 %1 %2 %3").arg(100 + n % 900).arg(10 + n % 90).arg(10 + (n / 90) % 90),
             QStringLiteral("%1.%2@example.ch").arg(first[n % first.size()].toLower()).arg(n),
             QString::number(100 + n * 7), QString::number(1 + n % 120),
             QString::number(1 + n % 28).rightJustified(2, QLatin1Char('0')));
}

const QStringList kProse = {
    QStringLiteral("Die Lieferung für das Projekt kommt voraussichtlich am Donnerstag an. "),
    QStringLiteral("Bitte prüfen Sie die Zahlen im Anhang und geben Sie mir bis Mittwoch Bescheid. "),
    QStringLiteral("Wir haben die Besprechung auf nächste Woche verschoben, weil zwei Personen fehlen. "),
    QStringLiteral("Der Entwurf liegt im gemeinsamen Ordner, die Kommentare sind eingearbeitet. "),
};

// A German mail of exactly `length` user-perceived characters with personal data at its start
// and, for long mails, again every 6,000 characters.
QString germanMail(qsizetype length) {
    QString text;
    int block = 0;
    for (int i = 0; graphemes(text) < length; ++i) {
        if (i % 60 == 0) {
            text += personalBlock(block++);
        }
        text += kProse[i % kProse.size()];
        if (i % 5 == 4) {
            text += QStringLiteral("\n\n");
        }
    }
    while (graphemes(text) > length) {
        text.chop(1);
    }
    return text;
}

class Timings {
public:
    void start() { m_start = std::chrono::steady_clock::now(); }
    void stop() {
        m_samples.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - m_start)
                .count());
    }
    void report(benchmark::State& state) {
        if (m_samples.empty()) return;
        std::sort(m_samples.begin(), m_samples.end());
        state.counters["median_ms"] = m_samples[m_samples.size() / 2];
        state.counters["p90_ms"] = m_samples[m_samples.size() * 9 / 10];
    }

private:
    std::chrono::steady_clock::time_point m_start;
    std::vector<double> m_samples;
};

// A fresh session per iteration, as a new request has.
void maskAndResiduals(benchmark::State& state, const QString& text) {
    {
        MaskingSession warmUp(true);  // patterns are compiled on first use
        warmUp.residuals(warmUp.mask(text.left(500)));
    }
    Timings timings;
    std::size_t mappings = 0;
    for (auto _ : state) {
        timings.start();
        MaskingSession session(true);
        const QString masked = session.mask(text);
        benchmark::DoNotOptimize(session.residuals(masked));
        timings.stop();
        mappings = std::size_t(session.mappings().size());
    }
    timings.report(state);
    state.counters["mappings"] = double(mappings);
    state.SetBytesProcessed(int64_t(state.iterations()) * text.toUtf8().size());
}

void BM_MaskAndResidualsGermanMail6000(benchmark::State& state) {
    maskAndResiduals(state, germanMail(6000));
}
BENCHMARK(BM_MaskAndResidualsGermanMail6000)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// A mail of about 10 KB (UTF-8), the size of a long forwarded thread.
void BM_MaskAndResidualsGermanMail10KB(benchmark::State& state) {
    QString text = germanMail(10000);
    while (text.toUtf8().size() > 10 * 1024) text.chop(1);
    maskAndResiduals(state, text);
}
BENCHMARK(BM_MaskAndResidualsGermanMail10KB)->Unit(benchmark::kMillisecond)->MinTime(2.0);

const QString& megabyteOfMails() {
    static const QString text = [] {
        QString made = germanMail(6000);
        while (made.toUtf8().size() < 1024 * 1024) {
            made += germanMail(6000).replace(QStringLiteral("Sehr geehrte"), QStringLiteral("Liebe"));
            made += personalBlock(int(made.size() / 997));
        }
        return made;
    }();
    return text;
}

void BM_MaskAndResiduals1MB(benchmark::State& state) { maskAndResiduals(state, megabyteOfMails()); }
BENCHMARK(BM_MaskAndResiduals1MB)->Unit(benchmark::kMillisecond)->Iterations(3);

// The detectors alone on the same text: what of the above is detection.
void BM_Detect1MB(benchmark::State& state) {
    const QString& text = megabyteOfMails();
    for (auto _ : state) {
        benchmark::DoNotOptimize(PIIMasker::detect(text, true));
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * text.toUtf8().size());
}
BENCHMARK(BM_Detect1MB)->Unit(benchmark::kMillisecond)->Iterations(3);

// The session's own share: placeholders handed out and the masked text built from matches
// found beforehand.
void BM_MaskWithoutDetection1MB(benchmark::State& state) {
    const QString& text = megabyteOfMails();
    const QList<PIIMatch> found = PIIMasker::detect(text, true);
    for (auto _ : state) {
        MaskingSession session(true, [&found](const QString&, bool) { return found; });
        benchmark::DoNotOptimize(session.mask(text));
    }
    state.counters["matches"] = double(found.size());
    state.SetBytesProcessed(int64_t(state.iterations()) * text.toUtf8().size());
}
BENCHMARK(BM_MaskWithoutDetection1MB)->Unit(benchmark::kMillisecond);

// The draft card shows the unmasked answer after every streamed piece: an answer of 3,000
// characters in pieces of 8, with 20 mappings.
void BM_UnmaskStreamedAnswer(benchmark::State& state) {
    MaskingSession session(true, [](const QString&, bool) { return QList<PIIMatch>(); });
    QString answer;
    for (int i = 0; answer.size() < 3000; ++i) {
        const QString original = QStringLiteral("Person %1").arg(i % 20);
        answer += session.placeholder(original, PIICategory::name) +
                  QStringLiteral(" hat geschrieben, dass alles passt. ");
    }
    for (auto _ : state) {
        for (qsizetype end = 8; end <= answer.size(); end += 8) {
            benchmark::DoNotOptimize(session.unmask(answer.left(end)));
        }
    }
}
BENCHMARK(BM_UnmaskStreamedAnswer)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
