/*
 * Feeds transcripts to VoiceTranscriptHandler::handle and compares the calls it makes on a
 * recording session, in order, with the expected list. Most cases are table rows that vary the
 * mode, the context and the provider choice, while the named texts and the one preset stay the
 * same for every row. Because the whole list is compared, an extra, missing or reordered call
 * fails a row. Queries leave no entry in that list, so the separate tests at the end count reads
 * of the named texts, and the last one checks the English wording of the messages.
 */
#include "VoiceTranscriptHandler.h"

#include "AppLanguage.h"
#include "TranslationLanguage.h"

#include <gtest/gtest.h>

namespace {

using Mode = VoiceController::Mode;
using Resource = VoiceTranscriptHandler::TitledResource;

// The German wording is both the text the handler reports and the key that localized() looks up,
// so a change here must match the handler and the translations.
const QString kProviderOff = QStringLiteral("Für diese Anweisung KI aktivieren (Einstellungen → KI).");
const QString kNoContext = QStringLiteral("Kein Text als Kontext vorhanden.");
const QString kNotApplicable = QStringLiteral("Aktion auf diesen Inhalt nicht anwendbar.");

// Has a salutation and a closing, which the plain note lacks. The two rows that say "Sag ihm zu"
// differ in this context alone, and it decides whether the request is a reply.
const QString kEmail = QStringLiteral(
    "Hallo Herr Meier,\n\nkönnen Sie mir bis Freitag die Unterlagen zum Projekt schicken?\n\n"
    "Freundliche Grüsse\nAnna Schmidt");

// A session that records what the reading asked of it, one line per call.
class RecordingSession : public VoiceTranscriptHandler::Session {
public:
    // The defaults describe a command with a chosen provider but no context, so a test that sets
    // nothing else still reaches the provider step with a yes.
    Mode sessionMode = Mode::command;
    std::optional<QString> context;
    QList<Resource> resources;
    QList<VoicePreset> presets;
    bool providerChosen = true;

    QStringList calls;
    // Mutable because titledResources() is const yet has to count its reads.
    mutable int resourceReads = 0;

    Mode mode() const override { return sessionMode; }
    std::optional<QString> contextText() const override { return context; }
    QList<Resource> titledResources() const override {
        ++resourceReads;
        return resources;
    }
    QList<VoicePreset> voicePresets() const override { return presets; }
    bool isAIProviderChosen() const override { return providerChosen; }
    // Puts both arguments into the result, so a row shows which instruction and which received
    // text reached the prompt. Eleven characters keep rows short: the e-mail becomes "Hallo Herr "
    // with its trailing space, while "hallo welt" fits whole.
    QString replyPrompt(const QString& instruction, const QString& received) const override {
        return "reply prompt for " + instruction + " on " + received.left(11);
    }

    void insertText(const QString& text) override { calls << "insertText|" + text; }
    void presentResult(const QString& content) override { calls << "presentResult|" + content; }
    // Keeps the prompt and the shown instruction as separate fields, since they differ for replies
    // and translations. The four-argument arg() substitutes in one pass, so a percent sign
    // followed by a digit in a transcript is not expanded again.
    void generate(const QString& promptInstruction, const QString& shownInstruction,
                  const QString& contextText, bool enforceReply) override {
        calls << QStringLiteral("generate|%1|%2|%3|%4")
                     .arg(promptInstruction, shownInstruction, contextText,
                          enforceReply ? "reply" : "no reply");
    }
    void closeVoicePanel() override { calls << "closeVoicePanel"; }
    void showError(const QString& message) override { calls << "error|" + message; }
};

// Rows fill the fields by position, so their order matters. The name becomes part of the test's
// name and must be unique within its group and use letters, digits and underscores. A context of
// nullopt means there is no text at all.
struct DispatchCase {
    const char* name;
    Mode mode = Mode::command;
    QString transcript;
    std::optional<QString> context;
    bool providerChosen = true;
    QStringList expected;
};

class VoiceTranscriptDispatchTest : public testing::TestWithParam<DispatchCase> {};

TEST_P(VoiceTranscriptDispatchTest, Table) {
    const DispatchCase& c = GetParam();
    RecordingSession session;
    session.sessionMode = c.mode;
    session.context = c.context;
    session.providerChosen = c.providerChosen;
    // "Signatur" is the target of the misheard "Signator", and "AG" is there to show that an exact
    // match on so short a title is refused.
    session.resources = {{"Adresse", "Musterweg 1, 8000 Zürich", true, true},
                         {"Signatur", "Beste Grüsse, Max", false, true},
                         {"AG", "two characters", true, true}};
    // The trigger is stored in lower case while the rows say "Mail", so matching has to ignore
    // case.
    session.presets = {{"mail", "Schreibe eine kurze E-Mail dazu."}};
    VoiceTranscriptHandler::handle(session, c.transcript);
    EXPECT_EQ(session.calls, c.expected);
}

const QString kNote = QStringLiteral("hallo welt");

// Both transcripts would do something else in command mode: the first names a stored text, the
// second is the uppercase action. Dictation keeps even the outer spaces and the full stop, and
// needs no provider.
INSTANTIATE_TEST_SUITE_P(
    Dictation, VoiceTranscriptDispatchTest,
    testing::Values(
        // Pasted as spoken: no title, preset, table or trimming applies.
        DispatchCase{"pasted_unchanged", Mode::dictation, " Adresse. ", std::nullopt, true,
                     {"insertText| Adresse. "}},
        DispatchCase{"without_ai", Mode::dictation, "alles groß", kNote, false,
                     {"insertText|alles groß"}}),
    [](const auto& info) { return std::string(info.param.name); });

// Named texts come before the steps that need context or a provider: "Adresse." finds its text
// with neither. A request to insert an unknown title is not an error but goes on as a model
// instruction. "AG" falls through in the same way and then fails for lack of context.
INSTANTIATE_TEST_SUITE_P(
    NamedTexts, VoiceTranscriptDispatchTest,
    testing::Values(
        DispatchCase{"title_without_context", Mode::command, "Adresse.", std::nullopt, false,
                     {"presentResult|Musterweg 1, 8000 Zürich"}},
        DispatchCase{"title_one_letter_off", Mode::command, "Signator", kNote, true,
                     {"presentResult|Beste Grüsse, Max"}},
        DispatchCase{"insert_request", Mode::command, "Füge die Adresse ein", std::nullopt,
                     false, {"presentResult|Musterweg 1, 8000 Zürich"}},
        DispatchCase{"insert_request_without_match_goes_on", Mode::command,
                     "Füge die Telefonnummer ein", kNote, true,
                     {"generate|Füge die Telefonnummer ein|Füge die Telefonnummer ein|hallo "
                      "welt|no reply"}},
        DispatchCase{"composing_word_is_no_insert_request", Mode::command,
                     "Schreibe die Adresse ins Formular", kNote, true,
                     {"generate|Schreibe die Adresse ins Formular|Schreibe die Adresse ins "
                      "Formular|hallo welt|no reply"}},
        DispatchCase{"two_character_title_never", Mode::command, "AG", std::nullopt, true,
                     {"error|" + kNoContext}}),
    [](const auto& info) { return std::string(info.param.name); });

// Local results are pasted with insertText, whereas named texts go to presentResult, and the
// uppercase and JSON rows pass with the provider off. Missing context and unsuitable context give
// different messages. Sorting "b, blank, A, c" drops the blank line and yields A, b, c; tidying
// turns three blank lines into one. A link with nothing to remove is still pasted. Translations
// show the transcript untrimmed, while the prompt comes from the language.
INSTANTIATE_TEST_SUITE_P(
    LocalActions, VoiceTranscriptDispatchTest,
    testing::Values(
        DispatchCase{"uppercase_pasted", Mode::command, "Alles groß bitte", kNote, false,
                     {"insertText|HALLO WELT"}},
        DispatchCase{"uppercase_without_context", Mode::command, "Alles groß bitte",
                     std::nullopt, true, {"error|" + kNoContext}},
        DispatchCase{"plain_text_trimmed", Mode::command, "Als plain text", "  a b \n", true,
                     {"insertText|a b"}},
        DispatchCase{"sorted", Mode::command, "Sortiere", "b\n\nA\nc", true,
                     {"insertText|A\nb\nc"}},
        DispatchCase{"bullets", Mode::command, "Mach daraus eine Liste", "Brot\nMilch", true,
                     {"insertText|• Brot\n• Milch"}},
        DispatchCase{"json", Mode::command, "JSON formatieren", R"({"a":[1]})", false,
                     {"insertText|{\n  \"a\" : [\n    1\n  ]\n}"}},
        DispatchCase{"json_on_no_json", Mode::command, "JSON formatieren", "kein JSON", true,
                     {"error|" + kNotApplicable}},
        DispatchCase{"clean_link", Mode::command, "Link säubern",
                     "https://example.com/?utm_source=x&id=1", true,
                     {"insertText|https://example.com/?id=1"}},
        DispatchCase{"clean_link_nothing_removed", Mode::command, "Link säubern",
                     "https://example.com/?id=1", true, {"insertText|https://example.com/?id=1"}},
        DispatchCase{"tidy", Mode::command, "Aufräumen", "a  b\n\n\n\nc", true,
                     {"insertText|a b\n\nc"}},
        // A translation goes to the model without checking the provider: the generation
        // reports a missing one.
        DispatchCase{"translation", Mode::command, "Übersetze das ins Englische", kNote, false,
                     {"generate|" + TranslationLanguages::instruction(TranslationLanguage::english) +
                      "|Übersetze das ins Englische|hallo welt|no reply"}},
        DispatchCase{"translation_shows_whole_transcript", Mode::command,
                     "  übersetze ins Französische. ", kNote, true,
                     {"generate|" + TranslationLanguages::instruction(TranslationLanguage::french) +
                      "|  übersetze ins Französische. |hallo welt|no reply"}},
        DispatchCase{"translation_without_context", Mode::command, "Übersetze ins Englische",
                     std::nullopt, true, {"error|" + kNoContext}}),
    [](const auto& info) { return std::string(info.param.name); });

// Order of decisions: the provider, then the context, then whether it is a reply. Trimming removes
// the outer spaces but keeps the "!". "Antworte" makes a reply even on a note, and a reply still
// shows the spoken words. For "Mail an Anna" the preset replaces "Mail" and the rest is appended
// as "Zusätzlich: an Anna"; unlike a translation, the expanded text is also what is shown.
INSTANTIATE_TEST_SUITE_P(
    ModelInstructions, VoiceTranscriptDispatchTest,
    testing::Values(
        DispatchCase{"instruction", Mode::command, " Mach es freundlicher! ", kNote, true,
                     {"generate|Mach es freundlicher!|Mach es freundlicher!|hallo welt|no reply"}},
        DispatchCase{"provider_off", Mode::command, "Mach es freundlicher", kNote, false,
                     {"error|" + kProviderOff}},
        // The provider is asked about before the context.
        DispatchCase{"provider_off_without_context", Mode::command, "Mach es freundlicher",
                     std::nullopt, false, {"error|" + kProviderOff}},
        DispatchCase{"no_context", Mode::command, "Mach es freundlicher", std::nullopt, true,
                     {"error|" + kNoContext}},
        DispatchCase{"antworte_is_a_reply", Mode::command, "Antworte freundlich", kNote, true,
                     {"generate|reply prompt for Antworte freundlich on hallo welt|Antworte "
                      "freundlich|hallo welt|reply"}},
        DispatchCase{"sag_on_an_email_is_a_reply", Mode::command, "Sag ihm zu", kEmail, true,
                     {"generate|reply prompt for Sag ihm zu on Hallo Herr |Sag ihm zu|" + kEmail +
                      "|reply"}},
        DispatchCase{"sag_on_a_note_is_no_reply", Mode::command, "Sag ihm zu", kNote, true,
                     {"generate|Sag ihm zu|Sag ihm zu|hallo welt|no reply"}},
        DispatchCase{"preset", Mode::command, "Mail an Anna", kNote, true,
                     {"generate|Schreibe eine kurze E-Mail dazu.\nZusätzlich: an Anna|Schreibe "
                      "eine kurze E-Mail dazu.\nZusätzlich: an Anna|hallo welt|no reply"}},
        DispatchCase{"preset_with_provider_off", Mode::command, "Mail.", kNote, false,
                     {"error|" + kProviderOff}}),
    [](const auto& info) { return std::string(info.param.name); });

// A transcript of punctuation alone closes the panel without an error. The second row has neither
// context nor provider, so this check must come before both.
INSTANTIATE_TEST_SUITE_P(
    NothingToDo, VoiceTranscriptDispatchTest,
    testing::Values(DispatchCase{"full_stops", Mode::command, "...", kNote, true,
                                 {"closeVoicePanel"}},
                    DispatchCase{"exclamation_marks", Mode::command, "!", std::nullopt, false,
                                 {"closeVoicePanel"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(VoiceTranscriptHandler, LongTranscriptIsNotMatchedAsATitle) {
    RecordingSession session;
    // The title equals the transcript exactly, so its length of 61 characters is the reason it is
    // not matched.
    const QString title = QString(61, u'a');
    session.resources = {{title, "long", true, true}};
    session.context = kNote;
    VoiceTranscriptHandler::handle(session, title);
    EXPECT_EQ(session.calls, QStringList{"generate|" + title + "|" + title + "|hallo welt|no reply"});
    // Neither the title step nor the insert step read the named texts.
    EXPECT_EQ(session.resourceReads, 0);
}

// The session holds no named texts, so a lookup would find nothing and leave no trace in the
// calls; the read counter is what reveals it.
TEST(VoiceTranscriptHandler, DictationReadsNoNamedTexts) {
    RecordingSession session;
    session.sessionMode = Mode::dictation;
    VoiceTranscriptHandler::handle(session, "Adresse");
    EXPECT_EQ(session.resourceReads, 0);
}

TEST(VoiceTranscriptHandler, MessagesFollowTheInterfaceLanguage) {
    EXPECT_EQ(localized(kProviderOff, AppLanguage::english),
              "Turn on AI for this instruction (Settings → AI).");
    EXPECT_EQ(localized(kNoContext, AppLanguage::english), "No text available as context.");
    EXPECT_EQ(localized(kNotApplicable, AppLanguage::english),
              "Action not applicable to this content.");
}

}  // namespace
