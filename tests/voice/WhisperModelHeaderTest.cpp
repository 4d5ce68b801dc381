// The check of a model file's layout before whisper.cpp is given it: every value whisper.cpp
// would act on without checking, damaged one at a time.

#include "WhisperModelFileBytes.h"

#include <WhisperModelHeader.h>

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>

namespace {

// Writes model files built by WhisperModelFileBytes to a temporary folder and runs
// WhisperModelHeader::read over them, which yields a header, or an empty optional and a text in
// problem. A test starts from the well-formed default, changes it and passes bytes() through
// write() to get a path. Several refusal rows change two or three values together, to keep other
// rules satisfied while one is broken. Folder and file counter belong to the fixture, which
// GoogleTest makes anew for each test.
class WhisperModelHeaderTest : public ::testing::Test {
protected:
    QString write(const QByteArray& bytes) {
        // The counter rises before it is used, giving model-1.bin, model-2.bin and so on, so a row
        // never reads the file of an earlier one.
        const QString path = m_folder.filePath(QStringLiteral("model-%1.bin").arg(++m_files));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        // The bytes may still be buffered here; the destructor of file flushes and closes it
        // before the caller opens the path.
        file.write(bytes);
        return path;
    }

    QTemporaryDir m_folder;
    int m_files = 0;
};

TEST_F(WhisperModelHeaderTest, readsAWellFormedFile) {
    WhisperModelFileBytes model;
    // Type 1 is F16, two bytes an element: 4 * 3 * 2 = 24 bytes, given explicitly because bytes()
    // would otherwise write four an element, 48.
    model.tensors.append({2, "second.weight", 1, {4, 3}, 4 * 3 * 2});
    QString problem;
    const auto header = WhisperModelHeader::read(write(model.bytes()), &problem);
    ASSERT_TRUE(header.has_value()) << problem.toStdString();
    EXPECT_EQ(header->vocabularySize, 51865);
    EXPECT_EQ(header->audioState, 64);
    EXPECT_EQ(header->melBands, 80);
    EXPECT_EQ(header->storedTokens, 6);
    EXPECT_EQ(header->tensors, 2);
}

TEST_F(WhisperModelHeaderTest, acceptsTheShapesOfPublishedModels) {
    struct Row {
        const char* name;
        std::int32_t vocabulary, state, heads, layers, mels, fileType;
    } const rows[] = {
        {"English-only", 51864, 512, 8, 6, 80, 1},
        {"large-v3 with 128 mel bands", 51866, 1280, 20, 32, 128, 1},
        {"quantised, version 2", 51865, 768, 12, 12, 80, 2008},
        {"all F32", 51865, 384, 6, 4, 80, 0},
    };
    for (const Row& row : rows) {
        WhisperModelFileBytes model;
        model.vocabularySize = row.vocabulary;
        // Audio and text share one width, as differing ones are refused, and it must divide by the
        // heads: 512 / 8 = 64, and 64 in the other rows too.
        model.audioState = model.textState = row.state;
        model.audioHeads = model.textHeads = row.heads;
        model.audioLayers = model.textLayers = row.layers;
        model.melBands = model.filterBands = row.mels;
        // 2008 is quantisation version 2 times 1000 plus file type 8. The one tensor stays F32 in
        // each row, so read() must not demand that tensor types match the file type.
        model.fileType = row.fileType;
        QString problem;
        EXPECT_TRUE(WhisperModelHeader::read(write(model.bytes()), &problem).has_value())
            << row.name << ": " << problem.toStdString();
    }
}

TEST_F(WhisperModelHeaderTest, refusesEveryDamagedValue) {
    using Change = std::function<void(WhisperModelFileBytes&)>;
    struct Row {
        const char* name;
        Change change;
    } const rows[] = {
        {"another magic (GGUF)", [](auto& m) { m.magic = 0x46554747; }},
        {"vocabulary size 0", [](auto& m) { m.vocabularySize = 0; }},
        {"vocabulary size below the English one", [](auto& m) { m.vocabularySize = 51863; }},
        {"vocabulary size naming unknown languages", [](auto& m) { m.vocabularySize = 51867; }},
        {"negative vocabulary size", [](auto& m) { m.vocabularySize = -51865; }},
        {"audio context 0", [](auto& m) { m.audioContext = 0; }},
        {"audio context beyond 30 s", [](auto& m) { m.audioContext = 1501; }},
        {"text context beyond 448", [](auto& m) { m.textContext = 449; }},
        {"audio and text width differ", [](auto& m) { m.textState = 128; }},
        {"no audio heads", [](auto& m) { m.audioHeads = 0; }},
        {"width no multiple of the heads", [](auto& m) { m.textHeads = 3; }},
        {"huge width", [](auto& m) { m.audioState = m.textState = 1 << 20; }},
        {"no audio layers", [](auto& m) { m.audioLayers = 0; }},
        {"too many text layers", [](auto& m) { m.textLayers = 65; }},
        {"81 mel bands", [](auto& m) { m.melBands = m.filterBands = 81; }},
        {"weight type whisper.cpp aborts on", [](auto& m) { m.fileType = 4; }},
        {"unknown weight type", [](auto& m) { m.fileType = 99; }},
        {"negative weight type", [](auto& m) { m.fileType = -1; }},
        {"mel filters of another FFT", [](auto& m) { m.filterBins = 200; }},
        {"mel filters for other bands", [](auto& m) { m.filterBands = 128; }},
        {"no vocabulary entries", [](auto& m) { m.tokens.clear(); }},
        {"more entries than the vocabulary size", [](auto& m) { m.storedTokens = 51866; }},
        {"entry of 2,000 bytes", [](auto& m) { m.tokens.append(QByteArray(2000, 'x')); }},
        {"no \" \"", [](auto& m) { m.tokens.removeAll(QByteArray(" ")); }},
        {"no \" -\"", [](auto& m) { m.tokens.removeAll(QByteArray(" -")); }},
        {"no \" '\"", [](auto& m) { m.tokens.removeAll(QByteArray(" '")); }},
        {"no weights after the vocabulary", [](auto& m) { m.tensors.clear(); }},
        {"tensor of five dimensions", [](auto& m) {
             m.tensors[0].dimensions = 5;
             // Still 8 elements and 32 bytes of data, so only the number of dimensions is wrong.
             m.tensors[0].extents = {1, 1, 1, 1, 8};
         }},
        {"tensor of no dimension", [](auto& m) {
             m.tensors[0].dimensions = 0;
             m.tensors[0].extents = {};
         }},
        {"tensor without a name", [](auto& m) { m.tensors[0].name.clear(); }},
        {"tensor name of 300 bytes", [](auto& m) { m.tensors[0].name = QByteArray(300, 'n'); }},
        {"tensor type ggml has retired", [](auto& m) { m.tensors[0].type = 4; }},
        {"unknown tensor type", [](auto& m) { m.tensors[0].type = 1000; }},
        {"negative tensor type", [](auto& m) { m.tensors[0].type = -1; }},
        {"tensor extent 0", [](auto& m) { m.tensors[0].extents = {0}; }},
        {"tensor of 2^31 elements", [](auto& m) {
             m.tensors[0].dimensions = 2;
             m.tensors[0].extents = {65536, 32768};
             // 65536 * 32768 is 2,147,483,648, one more than a signed 32-bit count holds. No data
             // is written, as four bytes an element would make a file of 8 GiB.
             m.tensors[0].dataBytes = 0;
         }},
        {"tensor rows not whole blocks", [](auto& m) {
             m.tensors[0].type = 2;  // Q4_0, 32 elements a block
             m.tensors[0].extents = {33};
             // A Q4_0 block takes 18 bytes, and 33 elements are one block and one element over. 33
             // * 18 / 32 rounds down to 18, so a check of the data size alone could let this pass.
             m.tensors[0].dataBytes = 18;
         }},
        {"tensor data cut short", [](auto& m) { m.tensors[0].dataBytes = 31; }},
    };
    for (const Row& row : rows) {
        // Made afresh for each row, so that damages do not add up.
        WhisperModelFileBytes model;
        row.change(model);
        QString problem;
        EXPECT_FALSE(WhisperModelHeader::read(write(model.bytes()), &problem).has_value())
            << row.name;
        EXPECT_FALSE(problem.isEmpty()) << row.name;
    }
}

TEST_F(WhisperModelHeaderTest, refusesAFileCutAnywhere) {
    WhisperModelFileBytes model;
    // The offsets below fit the default file of 64,477 bytes: 47 lies in the last header value, 52
    // between the two filter sizes, 64375 one byte before the filters end (56 + 80 * 201 * 4 =
    // 64376) and 64382 inside the first token's length. The tensor record takes 60 bytes, so 40
    // off the end cuts its name and 1 off cuts its data. Changed defaults in WhisperModelFileBytes
    // move these places.
    const QByteArray whole = model.bytes();
    // Each value of the header, the filters, the vocabulary and the tensor record cut off, and
    // bytes left over after the last tensor.
    for (const qsizetype length :
         {qsizetype(0), qsizetype(2), qsizetype(4), qsizetype(20), qsizetype(47), qsizetype(52),
          qsizetype(1000), qsizetype(64375), qsizetype(64382), whole.size() - 40, whole.size() - 1}) {
        QString problem;
        EXPECT_FALSE(WhisperModelHeader::read(write(whole.left(length)), &problem).has_value())
            << "cut after " << length << " bytes";
    }
    QString problem;
    // The file stores no count of tensors, so spare bytes read as the start of another record:
    // here a dimension count of 0 and one byte of the next value.
    EXPECT_FALSE(WhisperModelHeader::read(write(whole + QByteArray(5, '\0')), &problem))
        << "five bytes after the last tensor";
}

TEST_F(WhisperModelHeaderTest, aMissingFileIsAProblemNotACrash) {
    QString problem;
    // write() names its files model-N.bin, so nothing in the folder is called none.bin.
    EXPECT_FALSE(WhisperModelHeader::read(m_folder.filePath(QStringLiteral("none.bin")), &problem));
    EXPECT_FALSE(problem.isEmpty());
}

}  // namespace
