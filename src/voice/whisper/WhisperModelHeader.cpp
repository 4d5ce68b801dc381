/*
 * Walks a model file once from front to back and either returns its header values or stops at the
 * first problem with a short description. A small reader over the open file does the typed reads
 * and bounded skips, and one function judges the hyper-parameters together once they are all in.
 * The order matters: each section begins where the one before it ends, and values already checked
 * set the limits for later ones, such as the mel band count for the filter table and the
 * vocabulary size for the number of stored entries. Weights and filters are measured and skipped,
 * so memory use stays small whatever the file's size.
 */
#include "WhisperModelHeader.h"

#include <QFile>

#include <ggml.h>

#include <array>
#include <cstring>
#include <limits>

namespace {

// Bounds every published Whisper model keeps, with room for smaller test models; whisper.cpp
// itself checks none of them. The vocabulary size fixes where the special tokens are (a smaller
// one would put them past the end of the logits; a larger one names languages whisper.cpp does
// not have), the audio and text context are 30 s of audio and 448 tokens at most, the mel
// filters are those of a 400-point FFT.
constexpr std::int32_t kSmallestVocabulary = 51864;
constexpr std::int32_t kLargestVocabulary = 51866;
constexpr std::int32_t kLargestAudioContext = 1500;
constexpr std::int32_t kLargestTextContext = 448;
// The lower bound of both the audio and the text context.
constexpr std::int32_t kSmallestContext = 16;
constexpr std::int32_t kLargestState = 4096;
constexpr std::int32_t kLargestHeads = 64;
constexpr std::int32_t kLargestLayers = 64;
// A 400-point FFT of real samples has 400 / 2 + 1 = 201 distinct bins.
constexpr std::int32_t kFftBins = 201;
constexpr std::uint32_t kLongestToken = 1024;
constexpr std::int32_t kLongestTensorName = 256;
constexpr std::int32_t kQuantisationFactor = GGML_QNT_VERSION_FACTOR;
constexpr std::int32_t kLargestQuantisationVersion = 16;

// The weight types whisper.cpp's loader maps to a ggml type; any other aborts the program.
bool knownFileType(std::int32_t type) {
    switch (type) {
        case GGML_FTYPE_ALL_F32:
        case GGML_FTYPE_MOSTLY_F16:
        case GGML_FTYPE_MOSTLY_Q4_0:
        case GGML_FTYPE_MOSTLY_Q4_1:
        case GGML_FTYPE_MOSTLY_Q8_0:
        case GGML_FTYPE_MOSTLY_Q5_0:
        case GGML_FTYPE_MOSTLY_Q5_1:
        case GGML_FTYPE_MOSTLY_Q2_K:
        case GGML_FTYPE_MOSTLY_Q3_K:
        case GGML_FTYPE_MOSTLY_Q4_K:
        case GGML_FTYPE_MOSTLY_Q5_K:
        case GGML_FTYPE_MOSTLY_Q6_K:
        case GGML_FTYPE_MOSTLY_BF16:
            return true;
        default:
            return false;
    }
}

// A tensor's element type as ggml knows it: in range and with a block layout (types ggml has
// retired keep their number but have none, and whisper.cpp would divide by their block size).
bool knownTensorType(std::int32_t type) {
    // The range check comes first because ggml uses the type as an index into its own table.
    if (type < 0 || type >= GGML_TYPE_COUNT) return false;
    const auto ggmlType = static_cast<ggml_type>(type);
    return ggml_blck_size(ggmlType) > 0 && ggml_type_size(ggmlType) > 0;
}

// A forward cursor over a file it does not own: the file must outlive it, and every read or skip
// moves the position the next one starts from.
class HeaderReader {
public:
    explicit HeaderReader(QFile& file) : m_file(file) {}

    template <typename T>
    bool read(T& value) {
        // Read through a byte buffer, so `value` stays untouched on a short read. The bytes are
        // taken in the machine's own order, without swapping.
        std::array<char, sizeof(T)> bytes{};
        if (m_file.read(bytes.data(), qint64(bytes.size())) != qint64(bytes.size())) return false;
        std::memcpy(&value, bytes.data(), sizeof(T));
        return true;
    }
    bool read(QByteArray& bytes, qint64 length) {
        // A short read leaves the truncated bytes in `bytes` and returns false; length 0 succeeds
        // with an empty array. The caller bounds `length` first, so a damaged length cannot ask
        // for a huge buffer.
        bytes = m_file.read(length);
        return bytes.size() == length;
    }
    bool skip(qint64 length) {
        // QFile can seek past the end without an error, so a truncated file would go unnoticed
        // without this comparison.
        if (length > remaining()) return false;
        return m_file.seek(m_file.pos() + length);
    }
    qint64 remaining() const { return m_file.size() - m_file.pos(); }

private:
    QFile& m_file;
};

bool within(std::int32_t value, std::int32_t lowest, std::int32_t highest) {
    return value >= lowest && value <= highest;
}

// Returns an empty string when everything fits, otherwise the first mismatch.
QString checkHyperParameters(const WhisperModelHeader& h) {
    if (!within(h.vocabularySize, kSmallestVocabulary, kLargestVocabulary))
        return QStringLiteral("vocabulary size %1 outside %2..%3")
            .arg(h.vocabularySize).arg(kSmallestVocabulary).arg(kLargestVocabulary);
    if (!within(h.audioContext, kSmallestContext, kLargestAudioContext))
        return QStringLiteral("audio context %1 outside %2..%3")
            .arg(h.audioContext).arg(kSmallestContext).arg(kLargestAudioContext);
    if (!within(h.textContext, kSmallestContext, kLargestTextContext))
        return QStringLiteral("text context %1 outside %2..%3")
            .arg(h.textContext).arg(kSmallestContext).arg(kLargestTextContext);
    if (h.audioState != h.textState)
        return QStringLiteral("audio width %1 differs from text width %2")
            .arg(h.audioState).arg(h.textState);
    const struct {
        const char* name;
        std::int32_t state, heads, layers;
    } stacks[] = {{"audio", h.audioState, h.audioHeads, h.audioLayers},
                  {"text", h.textState, h.textHeads, h.textLayers}};
    for (const auto& stack : stacks) {
        // Must precede the width check, which divides by the head count.
        if (!within(stack.heads, 1, kLargestHeads))
            return QStringLiteral("%1 heads %2 outside 1..%3")
                .arg(QLatin1String(stack.name)).arg(stack.heads).arg(kLargestHeads);
        // The head count as lower bound rules out width 0, which is a multiple of anything. Width
        // 384 with 6 heads passes (64 each); with 5 heads it fails.
        if (!within(stack.state, stack.heads, kLargestState) || stack.state % stack.heads != 0)
            return QStringLiteral("%1 width %2 is no multiple of its %3 heads up to %4")
                .arg(QLatin1String(stack.name)).arg(stack.state).arg(stack.heads)
                .arg(kLargestState);
        if (!within(stack.layers, 1, kLargestLayers))
            return QStringLiteral("%1 layers %2 outside 1..%3")
                .arg(QLatin1String(stack.name)).arg(stack.layers).arg(kLargestLayers);
    }
    if (h.melBands != 80 && h.melBands != 128)
        return QStringLiteral("%1 mel bands (80 or 128 expected)").arg(h.melBands);
    // Type 2008 splits into version 2 and type 8. The sign is tested separately because C++
    // division truncates toward zero: -1000 would give version -1 and type 0, and pass both other
    // tests.
    if (h.fileType < 0 || h.fileType / kQuantisationFactor > kLargestQuantisationVersion ||
        !knownFileType(h.fileType % kQuantisationFactor))
        return QStringLiteral("unknown weight type %1").arg(h.fileType);
    return {};
}

}  // namespace

std::optional<WhisperModelHeader> WhisperModelHeader::read(const QString& path, QString* problem) {
    // `problem` may be null; the caller then learns only that the file was refused.
    const auto fail = [problem](const QString& text) -> std::optional<WhisperModelHeader> {
        if (problem) *problem = text;
        return std::nullopt;
    };
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return fail(QStringLiteral("cannot be opened"));
    HeaderReader in(file);

    std::uint32_t magic = 0;
    if (!in.read(magic) || magic != GGML_FILE_MAGIC)
        return fail(QStringLiteral("no ggml magic at its start"));

    WhisperModelHeader h;
    // The list's order is the file's order; swapping two entries would silently swap their values.
    for (std::int32_t* value :
         {&h.vocabularySize, &h.audioContext, &h.audioState, &h.audioHeads, &h.audioLayers,
          &h.textContext, &h.textState, &h.textHeads, &h.textLayers, &h.melBands, &h.fileType}) {
        if (!in.read(*value)) return fail(QStringLiteral("ends inside its hyper-parameters"));
    }
    if (const QString wrong = checkHyperParameters(h); !wrong.isEmpty()) return fail(wrong);

    std::int32_t filterBands = 0;
    std::int32_t filterBins = 0;
    if (!in.read(filterBands) || !in.read(filterBins))
        return fail(QStringLiteral("ends before its mel filters"));
    // Also bounds the skip below, as both factors are now known.
    if (filterBands != h.melBands || filterBins != kFftBins)
        return fail(QStringLiteral("mel filters of %1 x %2 (%3 x %4 expected)")
                        .arg(filterBands).arg(filterBins).arg(h.melBands).arg(kFftBins));
    // 80 bands give 80 * 201 * 4 = 64320 bytes.
    if (!in.skip(qint64(filterBands) * filterBins * qint64(sizeof(float))))
        return fail(QStringLiteral("ends inside its mel filters"));

    if (!in.read(h.storedTokens)) return fail(QStringLiteral("ends before its vocabulary"));
    // Fewer entries than the vocabulary size are accepted, more are not; this also bounds the loop
    // below.
    if (!within(h.storedTokens, 1, h.vocabularySize))
        return fail(QStringLiteral("%1 vocabulary entries stored (1..%2 expected)")
                        .arg(h.storedTokens).arg(h.vocabularySize));
    // whisper.cpp looks these up without checking that they exist.
    bool space = false, spaceHyphen = false, spaceApostrophe = false;
    QByteArray token;
    for (std::int32_t i = 0; i < h.storedTokens; ++i) {
        std::uint32_t length = 0;
        if (!in.read(length)) return fail(QStringLiteral("ends inside its vocabulary"));
        if (length > kLongestToken)
            return fail(QStringLiteral("vocabulary entry %1 is %2 bytes long").arg(i).arg(length));
        if (!in.read(token, qint64(length))) return fail(QStringLiteral("ends inside its vocabulary"));
        // Whole entries are compared, and the three may stand anywhere in the vocabulary.
        space = space || token == " ";
        spaceHyphen = spaceHyphen || token == " -";
        spaceApostrophe = spaceApostrophe || token == " '";
    }
    if (!space || !spaceHyphen || !spaceApostrophe)
        return fail(QStringLiteral("vocabulary lacks \" \", \" -\" or \" '\""));

    // The tensor records, to the end of the file: whisper.cpp reads up to four dimensions
    // without checking the count and counts elements in 32 bits.
    while (in.remaining() > 0) {
        // A record is these three numbers, then one extent per dimension, the name and the data.
        std::int32_t dimensions = 0, nameLength = 0, type = 0;
        if (!in.read(dimensions) || !in.read(nameLength) || !in.read(type))
            return fail(QStringLiteral("ends inside tensor record %1").arg(h.tensors));
        if (!within(dimensions, 1, GGML_MAX_DIMS) || !within(nameLength, 1, kLongestTensorName) ||
            !knownTensorType(type))
            return fail(QStringLiteral("tensor record %1 is damaged").arg(h.tensors));
        qint64 elements = 1;
        std::int32_t firstExtent = 0;
        for (std::int32_t d = 0; d < dimensions; ++d) {
            std::int32_t extent = 0;
            if (!in.read(extent))
                return fail(QStringLiteral("ends inside tensor record %1").arg(h.tensors));
            // Extents of at least 1 keep the running product positive.
            if (extent < 1) return fail(QStringLiteral("tensor record %1 is damaged").arg(h.tensors));
            if (d == 0) firstExtent = extent;
            elements *= extent;
            // Tested after every factor: both operands stay below 2^31, so the 64-bit product
            // cannot overflow before it is checked.
            if (elements > std::numeric_limits<std::int32_t>::max())
                return fail(QStringLiteral("tensor record %1 is too large").arg(h.tensors));
        }
        const auto ggmlType = static_cast<ggml_type>(type);
        const qint64 block = ggml_blck_size(ggmlType);
        // Quantised rows consist of whole blocks, so the first extent must divide evenly; that
        // makes the division below exact.
        if (firstExtent % block != 0)
            return fail(QStringLiteral("tensor record %1 is damaged").arg(h.tensors));
        // For Q5_0 (32 elements in 22 bytes), a 384 x 100 tensor has 38400 elements, 1200 blocks
        // and 26400 bytes.
        const qint64 bytes = elements / block * qint64(ggml_type_size(ggmlType));
        if (!in.skip(nameLength) || !in.skip(bytes))
            return fail(QStringLiteral("ends inside tensor %1").arg(h.tensors));
        // Counted only once the whole record fits, so in the messages above the count is the
        // zero-based index of the failing record.
        ++h.tensors;
    }
    // Reached when the file ends right after its vocabulary and the loop never ran.
    if (h.tensors == 0) return fail(QStringLiteral("holds no weights"));
    return h;
}
