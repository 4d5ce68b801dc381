// The loader never lets whisper.cpp see, or abort on, a file that is no usable model: each is
// refused with VoiceError::modelUnusable and a diagnostic line, and whisper.cpp's own complaints
// reach the diagnostics, not stderr.

#include "WhisperModelFileBytes.h"

#include <VoiceError.h>
#include <WhisperSpeechEngineLoader.h>

#include <QFile>
#include <QMutex>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

class WhisperSpeechEngineLoaderTest : public ::testing::Test {
protected:
    QString write(const QString& name, const QByteArray& bytes) {
        const QString path = m_folder.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }

    QStringList lines() {
        const QMutexLocker lock(&m_mutex);
        return m_lines;
    }

    // Loads `file` and expects it refused as unusable.
    void expectUnusable(const QString& file, const char* name) {
        try {
            m_loader.load(file);
            ADD_FAILURE() << name << ": loaded";
        } catch (const VoiceError& error) {
            EXPECT_EQ(error.errorCase(), VoiceError::Case::modelUnusable) << name;
        } catch (...) {
            ADD_FAILURE() << name << ": another error";
        }
    }

    QTemporaryDir m_folder;
    QMutex m_mutex;
    QStringList m_lines;
    WhisperSpeechEngineLoader m_loader{[this](const QString& line) {
        const QMutexLocker lock(&m_mutex);
        m_lines.append(line);
    }};
};

TEST_F(WhisperSpeechEngineLoaderTest, refusesWhatIsNoModel) {
    WhisperModelFileBytes lacking;
    lacking.tokens.removeAll(QByteArray(" -"));
    // whisper.cpp asserts on this weight type: the program would end.
    WhisperModelFileBytes abortingType;
    abortingType.fileType = 4;
    struct Row {
        const char* name;
        QString file;
    } const rows[] = {
        {"missing file", m_folder.filePath(QStringLiteral("missing.bin"))},
        {"empty file", write(QStringLiteral("empty.bin"), {})},
        {"text file", write(QStringLiteral("text.bin"), "Hallo Welt, kein Modell.\n")},
        {"GGUF file", write(QStringLiteral("gguf.bin"), QByteArray("GGUF\3\0\0\0", 8) +
                                                           QByteArray(64, '\0'))},
        {"header cut after the magic", write(QStringLiteral("cut.bin"),
                                             WhisperModelFileBytes{}.bytes().left(10))},
        {"vocabulary whisper.cpp aborts on", write(QStringLiteral("lacking.bin"),
                                                   lacking.bytes())},
        {"weight type whisper.cpp aborts on", write(QStringLiteral("type.bin"),
                                                    abortingType.bytes())},
    };
    for (const Row& row : rows) {
        const int before = int(lines().size());
        expectUnusable(row.file, row.name);
        const QStringList written = lines().mid(before);
        ASSERT_FALSE(written.isEmpty()) << row.name;
        EXPECT_TRUE(written.first().startsWith(QStringLiteral("Tavrin: Whisper-Modell ")))
            << row.name;
        EXPECT_TRUE(written.first().contains(row.file)) << row.name;
    }
}

TEST_F(WhisperSpeechEngineLoaderTest, whisperRefusalIsCaughtAndItsLogIsADiagnostic) {
    // Well formed to the last byte, but its one tensor is none whisper.cpp knows: whisper.cpp
    // itself refuses it and says why in its log.
    expectUnusable(write(QStringLiteral("unknown-tensor.bin"), WhisperModelFileBytes{}.bytes()),
                   "unknown tensor");
    const QStringList written = lines();
    EXPECT_TRUE(written.contains(QStringLiteral(
        "Tavrin: Whisper-Modell %1 unbrauchbar: refused by whisper.cpp")
                                     .arg(m_folder.filePath(QStringLiteral("unknown-tensor.bin")))))
        << written.join(QLatin1Char('\n')).toStdString();
    bool whisperSaidWhy = false;
    for (const QString& line : written) {
        whisperSaidWhy = whisperSaidWhy || (line.startsWith(QStringLiteral("Tavrin: whisper.cpp: ")) &&
                                            line.contains(QStringLiteral("probe.weight")));
        // Only warnings and errors, one line each.
        EXPECT_FALSE(line.contains(QLatin1Char('\n'))) << line.toStdString();
        EXPECT_FALSE(line.contains(QStringLiteral("n_vocab"))) << line.toStdString();
    }
    EXPECT_TRUE(whisperSaidWhy) << written.join(QLatin1Char('\n')).toStdString();
}

}  // namespace
