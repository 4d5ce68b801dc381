// whisper.cpp's parameters of a transcription, made from the program's decoding options.

#include <WhisperDecodingParameters.h>

#include <CancellationToken.h>

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Turns SpeechDecodingOptions into whisper_full_params through WhisperDecodingParameters and
// checks the resulting fields, with no model or audio involved. The options go in through the
// constructor, so a test changes them first and builds afterwards. parameters() alone carries no
// abort callback; parameters(cancel) adds callbacks tied to a CancellationToken, which the last
// test calls by hand as whisper.cpp would.
TEST(WhisperDecodingParametersTest, mapsEveryOption) {
    const SpeechDecodingOptions options = SpeechDecodingOptions::forLanguage(QStringLiteral("de"));
    const WhisperDecodingParameters made(options);
    const whisper_full_params& p = made.parameters();
    EXPECT_EQ(p.strategy, WHISPER_SAMPLING_GREEDY);
    EXPECT_EQ(p.greedy.best_of, 5);
    EXPECT_FLOAT_EQ(p.temperature, 0.0f);
    // whisper.cpp raises the temperature by this step when a decode fails the entropy or log
    // probability threshold: 0.0, 0.2, 0.4, 0.6, 0.8 and 1.0 at most.
    EXPECT_FLOAT_EQ(p.temperature_inc, 0.2f);
    EXPECT_FLOAT_EQ(p.entropy_thold, 2.4f);
    EXPECT_FLOAT_EQ(p.logprob_thold, -1.0f);
    EXPECT_FLOAT_EQ(p.no_speech_thold, 0.6f);
    EXPECT_STREQ(p.language, "de");
    EXPECT_FALSE(p.detect_language);
    EXPECT_FALSE(p.translate);
    EXPECT_TRUE(p.no_context);
    EXPECT_EQ(p.initial_prompt, nullptr);
    EXPECT_EQ(p.prompt_n_tokens, 0);
    EXPECT_FALSE(p.suppress_blank);
    EXPECT_FALSE(p.suppress_nst);
    EXPECT_FALSE(p.print_special);
    EXPECT_FALSE(p.print_timestamps);
    EXPECT_FALSE(p.print_progress);
    EXPECT_FALSE(p.print_realtime);
    EXPECT_EQ(p.n_threads, options.threads);
    EXPECT_EQ(p.abort_callback, nullptr);
}

TEST(WhisperDecodingParametersTest, languageCodeOrAutomatic) {
    struct Row {
        const char* name;
        // QString() sets the optional to an empty string, so a check for nullopt alone would not
        // turn that row into "auto".
        std::optional<QString> code;
        const char* language;
    } const rows[] = {
        {"German", QStringLiteral("de"), "de"},
        {"English", QStringLiteral("en"), "en"},
        {"automatic", std::nullopt, "auto"},
        {"a code whisper.cpp does not know", QStringLiteral("xx"), "auto"},
        {"empty", QString(), "auto"},
    };
    for (const Row& row : rows) {
        const WhisperDecodingParameters made(SpeechDecodingOptions::forLanguage(row.code));
        EXPECT_STREQ(made.parameters().language, row.language) << row.name;
        // Detection alone would return no text, in either case.
        EXPECT_FALSE(made.parameters().detect_language) << row.name;
    }
}

// whisper.cpp cuts a recording into 30-second windows and, unless its text budget is zero,
// prompts each window with the text of the ones before, also under no_context: a long dictation
// then decodes otherwise (and slower) than its windows would alone.
TEST(WhisperDecodingParametersTest, noWindowIsPromptedWithTheTextBeforeIt) {
    struct Row {
        const char* name;
        bool carryContext;
        QString initialPrompt;
        bool textBudget;
    } const rows[] = {
        {"every transcription", false, QString(), false},
        {"carrying the context", true, QString(), true},
        {"an initial prompt", false, QStringLiteral("Tavrin"), true},
    };
    for (const Row& row : rows) {
        SpeechDecodingOptions options = SpeechDecodingOptions::forLanguage(QStringLiteral("de"));
        options.carryContext = row.carryContext;
        options.initialPrompt = row.initialPrompt;
        const WhisperDecodingParameters made(options);
        EXPECT_EQ(made.parameters().n_max_text_ctx > 0, row.textBudget) << row.name;
        // The two fields move separately: an initial prompt needs a text budget above zero, yet
        // no_context stays true unless carryContext is set.
        EXPECT_EQ(made.parameters().no_context, !row.carryContext) << row.name;
    }
}

TEST(WhisperDecodingParametersTest, abortFollowsTheCancellation) {
    const WhisperDecodingParameters made(SpeechDecodingOptions::forLanguage(QStringLiteral("de")));
    CancellationToken cancel;
    const whisper_full_params p = made.parameters(cancel);
    // ASSERT, since the lines below call through both pointers and a null one would crash the test
    // program.
    ASSERT_NE(p.abort_callback, nullptr);
    ASSERT_NE(p.encoder_begin_callback, nullptr);
    EXPECT_FALSE(p.abort_callback(p.abort_callback_user_data));
    // The callbacks answer in opposite senses: true from abort_callback stops the run, while false
    // from encoder_begin_callback does. With a null context and state, the callback has to work
    // from its user data alone.
    EXPECT_TRUE(p.encoder_begin_callback(nullptr, nullptr, p.encoder_begin_callback_user_data));
    cancel.cancel();
    // The same p is asked again, so the callbacks must look at the token on each call, not at a
    // state copied when p was made.
    EXPECT_TRUE(p.abort_callback(p.abort_callback_user_data));
    EXPECT_FALSE(p.encoder_begin_callback(nullptr, nullptr, p.encoder_begin_callback_user_data));
}

}  // namespace
