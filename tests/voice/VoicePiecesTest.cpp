// The small rules of speech input as tables: the feature switch, the input level, the decoding
// options of a language, and the transcript made of segment texts.

#include <SpeechEngine.h>
#include <VoiceFeature.h>
#include <VoiceLevel.h>

#include <QVariantList>
#include <gtest/gtest.h>

#include <thread>

namespace {

TEST(VoiceFeatureTest, informationValues) {
    // The key is spelled out here, so a changed key in the program makes the rows that expect true
    // fail.
    const QString key = QStringLiteral("TVRWhisperFeatureEnabled");
    // A missing dictionary or entry means off. A number is on when it is not zero, but a text only
    // when it is one of the accepted words in any case: the number 2.5 is on while the text "2" is
    // off. Texts are not trimmed, so " yes" is off, and a list is off even with true inside.
    struct Row {
        const char* name;
        std::optional<QVariantMap> information;
        bool enabled;
    } const rows[] = {
        {"no dictionary", std::nullopt, false},
        {"empty dictionary", QVariantMap{}, false},
        {"entry missing", QVariantMap{{QStringLiteral("other"), true}}, false},
        {"Boolean true", QVariantMap{{key, true}}, true},
        {"Boolean false", QVariantMap{{key, false}}, false},
        {"number 0", QVariantMap{{key, 0}}, false},
        {"number 1", QVariantMap{{key, 1}}, true},
        {"number 2.5", QVariantMap{{key, 2.5}}, true},
        {"number 0.0", QVariantMap{{key, 0.0}}, false},
        {"text YES in capitals", QVariantMap{{key, QStringLiteral("YES")}}, true},
        {"text True", QVariantMap{{key, QStringLiteral("True")}}, true},
        {"text 1", QVariantMap{{key, QStringLiteral("1")}}, true},
        {"text 2", QVariantMap{{key, QStringLiteral("2")}}, false},
        {"text no", QVariantMap{{key, QStringLiteral("no")}}, false},
        {"text with a space", QVariantMap{{key, QStringLiteral(" yes")}}, false},
        {"a list", QVariantMap{{key, QVariantList{true}}}, false},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(isVoiceFeatureEnabled(row.information), row.enabled) << row.name;
    }
}

TEST(VoiceFeatureTest, theBuildSwitchIsOnByDefault) {
    // Reads the values built into the program instead of a map made here, so a build with the
    // switch turned off fails this test.
    EXPECT_TRUE(isVoiceFeatureEnabled(VoiceFeature::programInformation()));
}

// The rows agree with 0.6 * previous + 5.6 * rms, capped at 1. From silence, 0.1 gives 0.56 and
// 0.5 would give 2.8, so 1. With no sound the level falls to 60 percent at each step: 0.5 to 0.3,
// then 0.3 to 0.18.
TEST(VoiceLevelTest, smoothedLevelFollowsTheLoudness) {
    struct Row {
        const char* name;
        double previous;
        float rms;
        double level;
    } const rows[] = {
        {"0.1 from silence", 0.0, 0.1f, 0.56},
        {"0.5 is capped", 0.0, 0.5f, 1.0},
        {"silence after 0.5", 0.5, 0.0f, 0.3},
        {"silence after 0.3", 0.3, 0.0f, 0.18},
        {"full level and loud", 1.0, 1.0f, 1.0},
    };
    for (const Row& row : rows) {
        EXPECT_NEAR(VoiceLevel::next(row.previous, row.rms), row.level, 1e-6) << row.name;
    }
}

TEST(VoiceLevelTest, rootMeanSquare) {
    // No samples must give exactly 0, not the NaN of a division by a count of zero.
    EXPECT_EQ(VoiceLevel::rootMeanSquare({}), 0.0f);
    // Squaring keeps opposite signs from cancelling: the plain mean of these samples is 0, the
    // root mean square 0.5.
    const std::vector<float> square{0.5f, -0.5f, 0.5f, -0.5f};
    EXPECT_FLOAT_EQ(VoiceLevel::rootMeanSquare(square), 0.5f);
    // 0.2 squared is 0.04, spread over four samples 0.01, and the root is 0.1; averaging the
    // absolute values would give 0.05.
    const std::vector<float> mixed{0.0f, 0.0f, 0.0f, 0.2f};
    EXPECT_FLOAT_EQ(VoiceLevel::rootMeanSquare(mixed), 0.1f);
}

TEST(SpeechDecodingOptionsTest, aChosenLanguageAndAutomaticDetection) {
    const SpeechDecodingOptions german = SpeechDecodingOptions::forLanguage(QStringLiteral("de"));
    // No language chosen becomes the text "auto", so the language field is filled in either case.
    const SpeechDecodingOptions automatic = SpeechDecodingOptions::forLanguage(std::nullopt);
    EXPECT_EQ(german.language, QStringLiteral("de"));
    EXPECT_EQ(automatic.language, QStringLiteral("auto"));
    // The language is the only difference allowed here; both option sets must agree with the same
    // values below.
    for (const SpeechDecodingOptions& options : {german, automatic}) {
        // Detection alone would give no text.
        EXPECT_FALSE(options.detectLanguageOnly);
        EXPECT_FALSE(options.translate);
        EXPECT_FALSE(options.carryContext);
        EXPECT_TRUE(options.initialPrompt.isEmpty());
        EXPECT_FALSE(options.suppressBlank);
        EXPECT_FALSE(options.suppressNonSpeechTokens);
        EXPECT_FALSE(options.specialTokens);
        EXPECT_FALSE(options.timestamps);
        EXPECT_EQ(options.bestOf, 5);
        EXPECT_FLOAT_EQ(options.temperature, 0.0f);
        EXPECT_FLOAT_EQ(options.temperatureIncrement, 0.2f);
        EXPECT_FLOAT_EQ(options.entropyThreshold, 2.4f);
        EXPECT_FLOAT_EQ(options.logProbabilityThreshold, -1.0f);
        EXPECT_FLOAT_EQ(options.noSpeechThreshold, 0.6f);
        // Between 1 and 4 threads: 2 cores give 2 and 16 give 4. hardware_concurrency may return 0
        // when the number is unknown, and the lower bound turns that into 1.
        EXPECT_EQ(options.threads,
                  int(std::min(4u, std::max(1u, std::thread::hardware_concurrency()))));
    }
}

TEST(JoinedTranscriptTest, segmentsJoinedTrimmedAndTextOnly) {
    // Segments are joined with one space and only the ends are trimmed, so " Hallo " and "Welt"
    // keep two spaces between them. Tokens and timestamps must go before the trimming, or the
    // space behind them would stay at the front. Only the <|...|> form counts as a token, which is
    // why "a < b" is left alone.
    struct Row {
        const char* name;
        QStringList segments;
        const char* text;
    } const rows[] = {
        {"a word with spaces around, then a word", {QStringLiteral(" Hallo "),
                                                    QStringLiteral("Welt")}, "Hallo  Welt"},
        {"line breaks at the ends", {QStringLiteral("\nEins"), QStringLiteral("zwei\n")},
         "Eins zwei"},
        {"nothing", {}, ""},
        {"white space inside kept", {QStringLiteral("a\tb")}, "a\tb"},
        {"special tokens taken out",
         {QStringLiteral("<|de|><|transcribe|> Füge die Adresse ein<|endoftext|>")},
         "Füge die Adresse ein"},
        {"timestamps taken out",
         {QStringLiteral("[00:00:00.000 --> 00:00:02.500]  Guten Tag")}, "Guten Tag"},
        {"angle brackets of speech stay", {QStringLiteral("a < b")}, "a < b"},
    };
    for (const Row& row : rows) {
        // The expected texts are UTF-8 bytes with letters such as ü, so they are decoded before
        // comparing.
        EXPECT_EQ(joinedTranscript(row.segments), QString::fromUtf8(row.text)) << row.name;
    }
}

}  // namespace
