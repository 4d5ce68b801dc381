#pragma once

// A history of text clips for the panel's benchmarks: German office words with numbers, 8 to 47
// words a clip, 37 s apart, every third from "Firefox", one in 5,000 pinned. The same seed
// makes the same history.
#include <AppEnvironment.h>
#include <ClipStore.h>
#include <DatabaseConnection.h>
#include <RecordCodec.h>

#include <QDateTime>
#include <QString>

#include <algorithm>
#include <random>

inline QString benchSentence(std::mt19937_64& random, int words) {
    static const char* vocabulary[] = {"angebot", "rechnung", "termin", "projekt", "kunde",
                                       "meeting", "bericht", "entwurf", "freigabe", "budget",
                                       "lieferung", "vertrag", "frage", "antwort", "notiz"};
    QString text;
    for (int i = 0; i < words; ++i) {
        if (i) text += QLatin1Char(' ');
        text += QLatin1String(vocabulary[random() % 15]);
        text += QString::number(random() % 1000);
    }
    return text;
}

// Writes `count` clips straight into the database, 5,000 to a transaction.
inline void fillBenchHistory(AppEnvironment& env, int count, std::mt19937_64& random) {
    const QDateTime start(QDate(2024, 1, 1), QTime(0, 0), Qt::UTC);
    ClipStore& store = env.store();
    constexpr int kBatch = 5000;
    for (int begin = 0; begin < count; begin += kBatch) {
        env.database().dbQueue().write([&](DatabaseConnection& db) {
            for (int i = begin; i < std::min(count, begin + kBatch); ++i) {
                ClipItem item;
                item.kind = ClipItemKind::text;
                item.createdAt = start.addSecs(qint64(i) * 37);
                item.plainText = benchSentence(random, 8 + int(random() % 40));
                item.byteSize = item.plainText->toUtf8().size();
                item.sourceAppName = (i % 3 == 0) ? QStringLiteral("Firefox")
                                                  : QStringLiteral("Terminal");
                item.isPinned = (i % 5000 == 11);
                item.contentHash = store.contentHash(item);
                ClipItemRecord record = store.makeRecord(item);
                record.normalizedHash = store.normalizedHash(item);
                RecordCodec::insert(db, record);
            }
        });
    }
}
