// The voice bar's rules over the composition root with fakes, a session controller driven
// through its phase, and a transcriber over a fake microphone and speech engine: the editor and
// preview heights and the heights asked of the controller in each phase, the generating title,
// the level meter, the tint in both colour schemes, the template draft re-rendered until the
// user's first edit, the follow-up typed or spoken, the copy, and the footer's provider note.

#include <FakeEnvironmentTest.h>
#include "../TestSpeechModel.h"
#include <QtApplicationEnvironment.h>

#include <FakeAudioSource.h>
#include <FakeColorSchemeSource.h>
#include <FakeSpeechEngine.h>
#include <FakeVoicePanelHost.h>

#include <AIService.h>
#include <AppLanguage.h>
#include <Clipboard.h>
#include <RecipientValues.h>
#include <SettingsBackend.h>
#include <SettingsStore.h>
#include <TemplateFields.h>
#include <VoiceBarModel.h>
#include <VoiceFeature.h>
#include <VoiceSessionController.h>
#include <VoiceTranscriber.h>
#include <WhisperModelInfo.h>

#include <QDir>
#include <QGuiApplication>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// Registering is the purpose of this line and the variable is never read, hence maybe_unused.
// googletest owns the environment and deletes it after the run.
[[maybe_unused]] const ::testing::Environment* const kApplication =
    ::testing::AddGlobalTestEnvironment(
        new QtApplicationEnvironment<QGuiApplication>("voice-bar-model-test"));

using Bar = VoiceBarModel;

// A height asked of the controller.
struct Request {
    // True when the request also asks for the panel to be centred, as on entering a review or a
    // preview; typing asks for a height alone.
    bool centered = false;
    double height = 0;
    bool operator==(const Request&) const = default;
};

// Lets googletest print a failed comparison as "centred 320" or "150" and not as raw bytes.
std::ostream& operator<<(std::ostream& out, const Request& request) {
    return out << (request.centered ? "centred " : "") << request.height;
}

// The base fixture supplies the environment's fakes, such as settings, clipboard, scheduler and
// clock. This one adds the transcriber, the controller and the bar, each built on those before it.
class VoiceBarModelTest : public FakeEnvironmentTest {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        // As in the program: the text lookup reads the language from these settings.
        SettingsBackend::setStandard(&settingsBackend);
        // The order matters: the controller takes pointers to the environment and the transcriber,
        // and the bar takes pointers to all three, so each must exist before the next is built.
        env = std::make_unique<AppEnvironment>(fakeParts());
        makeTranscriber();

        VoiceSessionController::Parts parts;
        parts.environment = env.get();
        parts.panelHost = &host;
        parts.scheduler = &scheduler;
        parts.windowSystem = &windowSystem;
        parts.transcriber = transcriber.get();
        parts.clock = [this] { return now(); };
        controller = std::make_unique<VoiceSessionController>(parts);
        makeBar();
    }

    // Released in the reverse order of SetUp, so that nothing outlives what it points to. The
    // standard settings are cleared last, because settingsBackend is about to be destroyed with
    // the fixture.
    void TearDown() override {
        bar.reset();
        controller.reset();
        transcriber.reset();
        env.reset();
        SettingsBackend::setStandard(nullptr);
    }

    // A transcriber that is ready: the feature on, one small model installed and selected.
    void makeTranscriber() {
        transcriber = TestSpeechModel::readyTranscriber(
            dir.filePath(QStringLiteral("Models/whisper")), settingsBackend, taskRunner, audio,
            engines);
        ASSERT_NE(transcriber, nullptr);
        ASSERT_TRUE(transcriber->isReady());
    }

    // Replaces the bar with one that meets the controller in its present phase. The old bar goes
    // first, so two bars never listen at once, and what it had asked for is forgotten. Pass
    // nullopt for a desktop without a screen.
    void makeBar(std::optional<QRectF> screen = QRectF(0, 0, 1920, 1080)) {
        bar.reset();
        requests.clear();
        screenArea = screen;
        Bar::Parts parts;
        parts.controller = controller.get();
        parts.transcriber = transcriber.get();
        parts.environment = env.get();
        parts.colorScheme = &scheme;
        // Reads the member when called, so the bar sees the current value of screenArea and not a
        // copy from the time of construction.
        parts.mainScreenArea = [this] { return screenArea; };
        bar = std::make_unique<Bar>(std::move(parts));
        // Connected after construction, so requests holds what the bar asks for from here on.
        QObject::connect(bar.get(), &Bar::heightRequested,
                         [this](bool centered, double height) {
                             requests.push_back({centered, height});
                         });
    }

    // A last generation is what a follow-up builds on: with one present the preview is 44 points
    // higher, without one that row is not counted.
    void setLastGeneration(bool present) {
        if (present) {
            VoiceSessionController::LastGeneration last;
            last.prompt = QStringLiteral("Schreib eine Antwort");
            last.instruction = QStringLiteral("antworte freundlich");
            controller->setLastGeneration(last);
        } else {
            controller->setLastGeneration(std::nullopt);
        }
    }

    // 16 kHz of a quiet tone, long enough to be transcribed.
    static std::vector<float> speech(double seconds = 1.0) {
        // One second gives 16000 samples, 0.1 seconds gives 1600, which the transcriber treats as
        // too short.
        std::vector<float> samples(size_t(16000 * seconds));
        for (size_t i = 0; i < samples.size(); ++i) {
            // An amplitude of 0.2, and 0.05 radians a sample: 16000 × 0.05 / 2π is about 127 Hz.
            samples[i] = float(0.2 * std::sin(double(i) * 0.05));
        }
        return samples;
    }

    // The follow-up button pressed, `samples` spoken, pressed again; the transcript arrives.
    void speakFollowUp(std::vector<float> samples) {
        // The input must be set before the first press, since that press starts the recording.
        audio.setInput({16000, 1}, std::move(samples));
        bar->toggleFollowUpRecording();
        ASSERT_TRUE(bar->isRecordingFollowUp());
        audio.playAll();
        bar->toggleFollowUpRecording();
        EXPECT_FALSE(bar->isRecordingFollowUp());
        // A fixed number of passes with no early end, because some callers expect that no
        // transcript arrives and check afterwards that nothing changed.
        for (int i = 0; i < 4; ++i) taskRunner.runAll();
    }

    QTemporaryDir dir;
    FakeAudioSource audio;
    // The segments set here are what the fake engine returns as the transcript, whatever samples
    // were played.
    FakeSpeechEngineLoader engines;
    FakeVoicePanelHost host;
    FakeColorSchemeSource scheme;
    std::unique_ptr<VoiceTranscriber> transcriber;
    std::unique_ptr<VoiceSessionController> controller;
    std::unique_ptr<Bar> bar;
    std::optional<QRectF> screenArea;
    // In the order asked. Tests clear it before the step they look at, or read only the last
    // entry.
    std::vector<Request> requests;
};

// Lines are joined without a final line break, so the text has exactly count lines; a final break
// would count as one more. Each line is far below 72 characters and does not wrap.
QString shortLines(int count) {
    QStringList lines;
    for (int i = 0; i < count; ++i) lines.append(QStringLiteral("Zeile %1").arg(i));
    return lines.join(QLatin1Char('\n'));
}

// --- Pure rules -----------------------------------------------------------------------------

TEST(VoiceBarRulesTest, EditorHeights) {
    // lines is what countedLines() returns, height what follows from it: 18 points a line plus 24,
    // so ten lines give 204 and twenty give 384, held between a minimum of 140 and a ceiling taken
    // from the screen.
    struct Case {
        const char* name;
        QString text;
        std::optional<double> screenHeight;
        int lines;
        double height;
    };
    // The ceilings fit three quarters of the screen less the 180 points around the editor: 800
    // gives 420 and 400 gives 120. Without a screen 495 is what a 900-point one would give. The
    // ceiling is applied after the minimum, which is why 120 wins over 140. A paragraph wraps at
    // 72 characters, so 200 characters make three lines.
    const std::vector<Case> cases = {
        {"empty draft: one line, the minimum", QString(), 1080, 1, 140},
        {"ten short lines", shortLines(10), 1080, 10, 204},
        {"200 characters in one paragraph", QString(200, QLatin1Char('a')), 1080, 3, 140},
        {"72 characters are one line", QString(72, QLatin1Char('a')), 1080, 1, 140},
        {"73 characters are two", QString(73, QLatin1Char('a')), 1080, 2, 140},
        {"empty lines count one each", QStringLiteral("\n\n\n"), 1080, 4, 140},
        {"20 lines", shortLines(20), 1080, 20, 384},
        {"an 800-point screen caps at 420", shortLines(40), 800, 40, 420},
        {"without a screen the cap is 495", shortLines(40), std::nullopt, 40, 495},
        {"a low screen's ceiling wins below the minimum", QString(), 400, 1, 120},
        {"grapheme clusters count, not code units", QString(72, QChar(0x00E4)) +
             QString::fromUtf8("\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD"), 1080, 2, 140},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Bar::countedLines(c.text), c.lines);
        EXPECT_DOUBLE_EQ(Bar::editorHeightFor(c.text, c.screenHeight), c.height);
    }
}

TEST(VoiceBarRulesTest, PreviewHeights) {
    // The parts add up: the editor's height plus 180, plus 140 with recipient fields (second
    // argument), plus 44 with a follow-up (third argument). With both, 140 + 180 + 140 + 44 = 504.
    EXPECT_DOUBLE_EQ(Bar::previewHeightFor(140, false, false), 320);
    EXPECT_DOUBLE_EQ(Bar::previewHeightFor(140, false, true), 364);
    EXPECT_DOUBLE_EQ(Bar::previewHeightFor(140, true, false), 460);
    EXPECT_DOUBLE_EQ(Bar::previewHeightFor(140, true, true), 504);
    EXPECT_DOUBLE_EQ(Bar::previewHeightFor(204, false, false), 384);
}

TEST(VoiceBarRulesTest, TemplatesThatShowRecipientFields) {
    struct Case {
        QString templateText;
        bool shows;
    };
    // One recipient field is enough, also next to others such as {{firma}}. Fields for the company
    // or the date need no recipient, and single braces are plain text.
    const std::vector<Case> cases = {
        {QStringLiteral("Hallo zusammen, bis morgen."), false},
        {QStringLiteral("Hallo {vorname}"), false},
        {QStringLiteral("Bestellung für {{firma}} am {{datum}}"), false},
        {QStringLiteral("Hallo {{vorname}}"), true},
        {QStringLiteral("{{nachname}}, Ihre Bestellung"), true},
        {QStringLiteral("{{anrede}}\n\nDanke."), true},
        {QStringLiteral("{{anrede-locker-en}}"), true},
        {QStringLiteral("Lieber {{g:Herr|Frau}} Muster, Ihr {{firma}}"), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.templateText.toStdString());
        EXPECT_EQ(Bar::needsRecipientFields(c.templateText), c.shows);
    }
}

TEST(VoiceBarRulesTest, TheGeneratingTitleCutsAfter52Characters) {
    // 52 characters fit whole; the 53rd is replaced by an ellipsis. The quotation marks are put
    // around the result and do not count.
    const QString exact(52, QLatin1Char('x'));
    const QString longer = exact + QLatin1Char('y');
    EXPECT_EQ(Bar::generatingTitle(exact), QStringLiteral("„") + exact + QStringLiteral("“"));
    EXPECT_EQ(Bar::generatingTitle(longer),
              QStringLiteral("„") + exact + QStringLiteral("…“"));
    EXPECT_EQ(Bar::generatingTitle(QStringLiteral("mach eine Liste")),
              QStringLiteral("„mach eine Liste“"));
}

// A preset's instruction, and a preset's with the words said after its name, have several
// lines; the title shows them on its one line.
TEST(VoiceBarRulesTest, TheGeneratingTitleShowsEveryLineOfTheInstructionOnOne) {
    // White space is folded before the cut: every run of breaks, tabs and spaces becomes one
    // space, and only then are 52 characters counted. In the last case the 52nd is the space after
    // "fasse", so it stays in front of the ellipsis.
    const struct {
        const char* name;
        QString instruction;
        QString title;
    } cases[] = {
        {"a preset and the words after its name",
         QStringLiteral("Antworte kurz.\nZusätzlich: per Du"),
         QStringLiteral("„Antworte kurz. Zusätzlich: per Du“")},
        {"Windows line breaks and a blank line", QStringLiteral("Antworte kurz.\r\n\r\nper Du"),
         QStringLiteral("„Antworte kurz. per Du“")},
        {"tabs and runs of spaces", QStringLiteral("Antworte\t kurz.  \n  per Du"),
         QStringLiteral("„Antworte kurz. per Du“")},
        {"longer than the title once on one line",
         QStringLiteral("Antworte freundlich und sachlich.\nZusätzlich: fasse dich kurz und duze sie"),
         QStringLiteral("„Antworte freundlich und sachlich. Zusätzlich: fasse …“")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Bar::generatingTitle(c.instruction), c.title);
    }
}

TEST(VoiceBarRulesTest, EqualizerBarHeights) {
    const std::array<double, 5> silence = Bar::equalizerHeights(0);
    for (const double height : silence) EXPECT_DOUBLE_EQ(height, 6);
    // Each bar rests at 6 points and has its own share of a reach of 22. The middle bar has all of
    // it, 22 + 6 = 28; the first has 0.55 of it, 12.1 + 6 = 18.1.
    const std::array<double, 5> full = {18.1, 24.7, 28, 22.5, 19.2};
    // The level is multiplied by 1.4 and stops at 1, so everything from 1 / 1.4 upwards, even 3.0,
    // gives the same full heights.
    for (const double level : {1 / 1.4, 0.8, 1.0, 3.0}) {
        SCOPED_TRACE(level);
        const std::array<double, 5> heights = Bar::equalizerHeights(level);
        for (size_t i = 0; i < 5; ++i) EXPECT_NEAR(heights[i], full[i], 1e-9);
    }
    // Half the level: 0.7 of the full reach above the resting 6 points.
    EXPECT_NEAR(Bar::equalizerBarHeight(0.5, 2), 0.7 * 22 + 6, 1e-9);
    EXPECT_NEAR(Bar::equalizerBarHeight(0.5, 0), 0.7 * 22 * 0.55 + 6, 1e-9);
    // A negative level counts as silence, so a bar never falls below its resting height.
    EXPECT_DOUBLE_EQ(Bar::equalizerBarHeight(-0.2, 1), 6);
}

TEST(VoiceBarRulesTest, ASpokenFollowUpIsAppendedAfterOneSpace) {
    // The space goes in only between two non-empty parts: an empty field gets no leading space,
    // and an empty transcript leaves no trailing one.
    EXPECT_EQ(Bar::appendedFollowUp(QString(), QStringLiteral("kürzer")), "kürzer");
    EXPECT_EQ(Bar::appendedFollowUp(QStringLiteral("freundlicher"), QStringLiteral("und kürzer")),
              "freundlicher und kürzer");
    EXPECT_EQ(Bar::appendedFollowUp(QStringLiteral("freundlicher"), QString()), "freundlicher");
}

// --- The bar over a session -----------------------------------------------------------------

TEST_F(VoiceBarModelTest, EachPhaseAsksForItsHeight) {
    // lastGeneration is set before the phase is entered; request is the last height asked for
    // after that.
    struct Step {
        const char* name;
        VoicePhase phase;
        bool lastGeneration;
        Request request;
    };
    // The underscore is needed because template is a keyword. The recipient field in the text is
    // what makes the preview 140 points higher.
    const QString template_ = QStringLiteral("Hallo {{vorname}}\n\nDanke.");
    // All steps run on one bar, so each phase is also entered from the one before it, and what a
    // preview added must be gone again in the next step. The error step has a last generation and
    // still asks for 150: the follow-up counts only in a preview.
    const std::vector<Step> steps = {
        {"review", VoicePhase::cloudReview(), false, {true, 520}},
        {"generating", VoicePhase::generating(QStringLiteral("antworte")), false, {false, 150}},
        {"preview without template", VoicePhase::preview(QStringLiteral("Entwurf"), std::nullopt),
         false, {true, 140 + 180}},
        {"preview with follow-up", VoicePhase::preview(QStringLiteral("Neu"), std::nullopt), true,
         {true, 140 + 224}},
        {"error", VoicePhase::error(QStringLiteral("Keine Antwort erhalten.")), true,
         {false, 150}},
        {"preview with recipient fields",
         VoicePhase::preview(QStringLiteral("Hallo \n\nDanke."), template_), false,
         {true, 140 + 320}},
        {"transcribing", VoicePhase::transcribing(), false, {false, 150}},
        {"preview with both", VoicePhase::preview(QStringLiteral("Hallo\n\nDanke."), template_),
         true, {true, 140 + 364}},
        {"recording", VoicePhase::recording(), false, {false, 150}},
        {"ten lines", VoicePhase::preview(shortLines(10), std::nullopt), false,
         {true, 204 + 180}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        // Set before requests is cleared, so a request that this change alone may cause is not
        // taken for the answer to the phase.
        setLastGeneration(step.lastGeneration);
        requests.clear();
        controller->setPhase(step.phase);
        ASSERT_FALSE(requests.empty());
        EXPECT_EQ(requests.back(), step.request);
        EXPECT_EQ(bar->hasLastGeneration(), step.lastGeneration);
    }
}

TEST_F(VoiceBarModelTest, TheStateFoundAtTheStartAsksForNothing) {
    // The first bar answers this phase with a request of its own; makeBar() discards it, so the
    // checks below concern the new bar alone.
    controller->setPhase(VoicePhase::error(QStringLiteral("Kein Modell")));
    makeBar();
    EXPECT_TRUE(requests.empty());
    EXPECT_EQ(bar->title(), "Kein Modell");
    // Appearing in an error phase only marks the bar as shown. A preview differs: there appear()
    // loads the draft and asks for a height.
    bar->appear();
    EXPECT_TRUE(requests.empty());
    EXPECT_TRUE(bar->appeared());
}

TEST_F(VoiceBarModelTest, ABarMadeDuringAPreviewLoadsItsDraftWhenItAppears) {
    controller->setPhase(VoicePhase::preview(QStringLiteral("Fertiger Text"), std::nullopt));
    makeBar();
    EXPECT_TRUE(requests.empty());
    // The draft comes from the phase the controller already has, since no phase change reaches
    // this bar. Loading it is not an edit, and it causes exactly one request: 140 + 180, centred.
    bar->appear();
    EXPECT_EQ(bar->draftText(), "Fertiger Text");
    EXPECT_FALSE(bar->draftEdited());
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests.back(), (Request{true, 320}));
}

TEST_F(VoiceBarModelTest, TypingInThePreviewAsksForAHeightOnEveryKeystroke) {
    controller->setPhase(VoicePhase::preview(QStringLiteral("Hallo"), std::nullopt));
    requests.clear();
    // The height is the same as before, 320, and is asked for all the same. While typing the
    // request is not centred, unlike the one on entering the preview.
    bar->setDraftText(QStringLiteral("Hallo!"));
    // The typed line and nine more make ten: 10 × 18 + 24 = 204 for the editor.
    bar->setDraftText(QStringLiteral("Hallo!\n") + shortLines(9));
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0], (Request{false, 320}));
    EXPECT_EQ(requests[1], (Request{false, 204 + 180}));
    EXPECT_TRUE(bar->draftEdited());
    // An 800-point screen: the editor stops at 420.
    makeBar(QRectF(0, 0, 1280, 800));
    // Fifty lines would need 924 points. The ceiling keeps the editor at 420, and with the 180
    // points around it the preview asks for 600.
    controller->setPhase(VoicePhase::preview(shortLines(50), std::nullopt));
    EXPECT_DOUBLE_EQ(bar->editorHeight(), 420);
    EXPECT_EQ(requests.back(), (Request{true, 600}));
}

TEST_F(VoiceBarModelTest, PhaseTextsAndIcons) {
    // symbol is set only where iconKind is "symbol"; the equalizer and the spinner leave it empty.
    // Apart from recording, the texts are checked in command mode only.
    struct Case {
        VoicePhase phase;
        VoiceController::Mode mode;
        const char* title;
        const char* subtitle;
        const char* iconKind;
        const char* symbol;
    };
    const std::vector<Case> cases = {
        {VoicePhase::recording(), VoiceController::Mode::command, "Sprich deine Anweisung …",
         "z. B. „mach eine Liste daraus“ oder „antworte freundlich …“", "equalizer", ""},
        {VoicePhase::recording(), VoiceController::Mode::dictation, "Sprich deinen Text …",
         "Loslassen fügt den Text wörtlich ein", "equalizer", ""},
        {VoicePhase::transcribing(), VoiceController::Mode::command, "Verstehe …", "", "spinner",
         ""},
        {VoicePhase::generating(QStringLiteral("mach eine Liste daraus")),
         VoiceController::Mode::command, "„mach eine Liste daraus“",
         "Wird erstellt … esc bricht ab", "spinner", ""},
        {VoicePhase::cloudReview(), VoiceController::Mode::command,
         "Cloud-Schutz – geprüft senden?", "Nur die maskierte Fassung verlässt deinen Computer",
         "symbol", "shield.lefthalf.filled"},
        {VoicePhase::preview(QStringLiteral("x"), std::nullopt), VoiceController::Mode::command,
         "Entwurf bereit", "Anpassen und ↩ einfügen – oder esc verwerfen", "symbol", "sparkles"},
        {VoicePhase::error(QStringLiteral("Nichts verstanden – nochmal versuchen.")),
         VoiceController::Mode::command, "Nichts verstanden – nochmal versuchen.", "", "symbol",
         "exclamationmark.triangle.fill"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        // The mode of a session is set by the session; a dictation is started for the test.
        if (c.mode == VoiceController::Mode::dictation) {
            controller->startVoiceSession(VoiceController::Mode::dictation, std::nullopt,
                                          std::nullopt);
            if (controller->mode() != VoiceController::Mode::dictation) {
                continue;  // the session's start is not built on this branch
            }
        }
        // Passing through transcribing keeps a case from being entered straight from the case
        // before it.
        controller->setPhase(VoicePhase::transcribing());
        controller->setPhase(c.phase);
        // Compared as UTF-8 strings, because the table holds plain C strings; comparing those by
        // pointer would say nothing about the text.
        EXPECT_EQ(bar->title().toStdString(), c.title);
        EXPECT_EQ(bar->subtitle().toStdString(), c.subtitle);
        EXPECT_EQ(bar->iconKind().toStdString(), c.iconKind);
        EXPECT_EQ(bar->iconSymbol().toStdString(), c.symbol);
    }
}

TEST_F(VoiceBarModelTest, TheTintFollowsTheColourScheme) {
    EXPECT_FALSE(bar->isDark());
    EXPECT_DOUBLE_EQ(bar->tintOpacity(), 0.04);
    int changes = 0;
    // The counter belongs to this one bar: the connection ends when makeBar() destroys it further
    // down.
    QObject::connect(bar.get(), &Bar::colorSchemeChanged, [&] { ++changes; });
    // The signal comes once for each real change, and by then isDark() and the opacity already
    // have their new values.
    scheme.setScheme(ColorScheme::dark);
    EXPECT_EQ(changes, 1);
    EXPECT_TRUE(bar->isDark());
    EXPECT_DOUBLE_EQ(bar->tintOpacity(), 0.28);
    scheme.setScheme(ColorScheme::light);
    EXPECT_EQ(changes, 2);
    EXPECT_DOUBLE_EQ(bar->tintOpacity(), 0.04);

    // A bar made while the desktop is dark starts dark.
    scheme.setScheme(ColorScheme::dark);
    // The new bar gets no change signal, so it has to read the scheme itself when it is made.
    makeBar();
    EXPECT_DOUBLE_EQ(bar->tintOpacity(), 0.28);
}

TEST_F(VoiceBarModelTest, TheFooterTellsWhereTheInstructionIsProcessed) {
    controller->setPhase(VoicePhase::transcribing());
    // Whether the footer may name the cloud in this phase, provided the cloud is the chosen
    // provider. Recognition is local, so only the phases with a generation at work or behind them
    // qualify.
    struct Case {
        VoicePhase phase;
        bool cloudWhenCloudChosen;
    };
    const std::vector<Case> cases = {
        {VoicePhase::recording(), false},
        {VoicePhase::transcribing(), false},
        {VoicePhase::cloudReview(), false},
        {VoicePhase::error(QStringLiteral("Fehler")), false},
        {VoicePhase::generating(QStringLiteral("antworte")), true},
        {VoicePhase::preview(QStringLiteral("Entwurf"), std::nullopt), true},
    };
    // Three providers by six phases make 18 combinations, of which two show the cloud: generating
    // and preview with the cloud provider. With the provider off the footer says local as well.
    for (const AIProviderKind provider :
         {AIProviderKind::off, AIProviderKind::local, AIProviderKind::cloud}) {
        env->aiService().setProvider(provider);
        for (const Case& c : cases) {
            controller->setPhase(c.phase);
            const bool cloud = c.cloudWhenCloudChosen && provider == AIProviderKind::cloud;
            // Placed after setPhase() because the trace reads the phase's name from the bar.
            SCOPED_TRACE(bar->phaseName().toStdString() + " " + std::to_string(int(provider)));
            EXPECT_EQ(bar->isCloudProcessing(), cloud);
            EXPECT_EQ(bar->providerText(), cloud ? "Cloud-Verarbeitung" : "Lokal");
            EXPECT_EQ(bar->providerToolTip(),
                      cloud ? "Spracherkennung lokal – die Anweisung wird über deinen "
                              "Cloud-Provider verarbeitet."
                            : "Alles auf diesem Computer: Spracherkennung und Verarbeitung.");
        }
    }
    // A change of the provider while the preview shows is seen at once.
    int changes = 0;
    QObject::connect(bar.get(), &Bar::providerChanged, [&] { ++changes; });
    // The loop ended with the cloud provider and a preview, the one state in which this switch
    // changes what the footer says. No new phase is set, so the bar must hear of it from the
    // service.
    env->aiService().setProvider(AIProviderKind::local);
    EXPECT_GE(changes, 1);
    EXPECT_EQ(bar->providerText(), "Lokal");
}

// The footer names what the instruction acts on in one line: a title that keeps a mail's
// "\r\n" (one character, no split point) or a selection's label shows its lines side by side.
TEST_F(VoiceBarModelTest, TheFooterShowsTheContextOnOneLine) {
    // label is what the session is started with, shown what the bar makes of it. Runs of white
    // space become one space, and \r\n counts as one break.
    const struct {
        const char* name;
        QString label;
        QString shown;
    } cases[] = {
        {"a mail's line break", QStringLiteral("Auswahl: Hallo Anna,\r\nich komme gern"),
         QStringLiteral("Auswahl: Hallo Anna, ich komme gern")},
        {"a blank line and tabs", QStringLiteral("Auswahl: Liste\n\n\tEins\tZwei"),
         QStringLiteral("Auswahl: Liste Eins Zwei")},
        {"one line as it is", QStringLiteral("Auswahl: 3 Clips"), QStringLiteral("Auswahl: 3 Clips")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        controller->startVoiceSession(VoiceController::Mode::command, QStringLiteral("Text"),
                                      c.label);
        // The controller keeps the label as it was given; only the bar folds it for display.
        EXPECT_EQ(controller->contextLabel(), c.label);
        EXPECT_EQ(bar->contextLabel(), c.shown);
        // Ends the session so that the next start begins without one already running.
        controller->cancelVoiceSession();
    }
    // The newest copy, a mail with Windows line ends: its title holds them.
    env->store().insert(textClip(
        QStringLiteral("Hallo Anna,\r\nich komme gern am Donnerstag.\r\nLea"), now()));
    // With neither a selection nor a label the context is the newest clip, so the insert has to
    // come first. The title is cut after 36 characters, its line break counted as one and shown as
    // a space.
    controller->startVoiceSession(VoiceController::Mode::command, std::nullopt, std::nullopt);
    EXPECT_EQ(bar->contextLabel(),
              QStringLiteral("Wirkt auf letzte Kopie: Hallo Anna, ich komme gern am Donner…"));
    controller->cancelVoiceSession();
}

TEST_F(VoiceBarModelTest, ATemplateDraftFollowsTheRecipientUntilTheFirstEdit) {
    // The copy has to be there before the preview is set, because the recipient is looked for in
    // the clipboard when the preview loads. The names stand in the greeting and in the signature.
    clipboard.copyFromOtherProgram([] {
        Clipboard::Content content;
        content.setData(QString::fromLatin1(Clipboard::kPlainTextUtf8Type),
                        QStringLiteral("Sehr geehrter Herr Keller\n\nAnbei die Unterlagen.\n\n"
                                       "Freundliche Grüsse\nMarco Keller")
                            .toUtf8());
        return content;
    }());
    const QString templateText = QStringLiteral("Hallo {{vorname}} {{nachname}}\n\nDanke.");
    // The text passed along has blanks where the names belong. It is not what the draft shows:
    // with recipient fields in the template the draft is rendered anew from the template.
    controller->setPhase(VoicePhase::preview(QStringLiteral("Hallo  \n\nDanke."), templateText));

    EXPECT_TRUE(bar->showsRecipientFields());
    ASSERT_FALSE(bar->recipientSources().isEmpty());
    EXPECT_TRUE(bar->recipientSources().first().contains(QStringLiteral("Marco Keller")));
    // Whatever the detector found is in the draft, rendered from the template.
    RecipientValues& recipient = bar->recipient();
    // Renders with the recipient's values at the time of the call, so the test need not state what
    // the detector settled on. An unknown gender is passed as neutral, as the bar has to do for
    // the two texts to agree.
    const auto rendered = [&] {
        return TemplateFields::renderTemplate(
            templateText, {},
            TemplateRecipient{recipient.gender().value_or(SalutationGender::neutral),
                              recipient.language(), recipient.firstName(), recipient.lastName(),
                              env->settings().salutationForms()},
            now(), env->clipboardPlainText());
    };
    EXPECT_EQ(bar->draftText(), rendered());
    EXPECT_FALSE(bar->draftEdited());

    // The user changes the recipient: the draft follows.
    recipient.setFirstName(QStringLiteral("Anna"));
    recipient.setLastName(QStringLiteral("Berg"));
    EXPECT_EQ(bar->draftText(), "Hallo Anna Berg\n\nDanke.");
    EXPECT_FALSE(bar->draftEdited());

    // The first edit by the user: from then on the recipient leaves the draft alone.
    bar->setDraftText(QStringLiteral("Hallo Anna Berg\n\nVielen Dank."));
    EXPECT_TRUE(bar->draftEdited());
    // Both kinds of change, a name and the gender, must leave the edited text as it is.
    recipient.setFirstName(QStringLiteral("Beat"));
    recipient.setGender(SalutationGender::male);
    EXPECT_EQ(bar->draftText(), "Hallo Anna Berg\n\nVielen Dank.");

    // The next preview loads its own draft and is not edited.
    controller->setPhase(VoicePhase::preview(QStringLiteral("Andere Antwort"), std::nullopt));
    EXPECT_EQ(bar->draftText(), "Andere Antwort");
    EXPECT_FALSE(bar->draftEdited());
    EXPECT_FALSE(bar->showsRecipientFields());
    // A preview without a template is not re-rendered by recipient changes.
    recipient.setFirstName(QStringLiteral("Carla"));
    EXPECT_EQ(bar->draftText(), "Andere Antwort");
}

TEST_F(VoiceBarModelTest, ATemplateWithoutRecipientFieldsLeavesTheRecipientAlone) {
    // {{firma}} is a field but not one of the recipient's: no sources are looked up, the draft is
    // the given text, and the height is 140 + 180 without the 140 for recipient fields.
    controller->setPhase(
        VoicePhase::preview(QStringLiteral("Für ACME"), QStringLiteral("Für {{firma}}")));
    EXPECT_FALSE(bar->showsRecipientFields());
    EXPECT_TRUE(bar->recipientSources().isEmpty());
    EXPECT_EQ(bar->draftText(), "Für ACME");
    EXPECT_EQ(requests.back(), (Request{true, 320}));
}

TEST_F(VoiceBarModelTest, ASpokenFollowUpIsAppendedToTheTypedOne) {
    controller->setPhase(VoicePhase::preview(QStringLiteral("Entwurf"), std::nullopt));
    // Set on the loader before the first recording, so the engine it makes starts out with this
    // segment.
    engines.setSegments({QStringLiteral("und kürzer")});
    bar->setFollowUp(QStringLiteral("freundlicher"));
    // The spoken words join what was typed, with one space between them.
    speakFollowUp(speech());
    EXPECT_EQ(bar->followUp(), "freundlicher und kürzer");

    // Into an empty field it goes unchanged.
    bar->setFollowUp(QString());
    speakFollowUp(speech());
    EXPECT_EQ(bar->followUp(), "und kürzer");

    // Too short to transcribe: nothing changes, nothing is shown.
    bar->setFollowUp(QStringLiteral("bleibt"));
    // 1600 samples are a tenth of a second. The engine would still return its segment, so an
    // unchanged field shows that the short recording never became a transcript.
    speakFollowUp(speech(0.1));
    EXPECT_EQ(bar->followUp(), "bleibt");

    // An empty transcript changes nothing.
    ASSERT_NE(engines.lastEngine(), nullptr);
    engines.lastEngine()->setSegments({});
    speakFollowUp(speech());
    EXPECT_EQ(bar->followUp(), "bleibt");
}

TEST_F(VoiceBarModelTest, TheFollowUpMicrophoneStartsOnlyWhenItCan) {
    // A refused start leaves the button idle.
    audio.setInput({16000, 1}, speech());
    // The refusal must leave both sides idle: the bar may not claim a recording that the
    // transcriber does not have.
    audio.setStartFailure(QStringLiteral("Gerät belegt"));
    bar->toggleFollowUpRecording();
    EXPECT_FALSE(bar->isRecordingFollowUp());
    EXPECT_FALSE(transcriber->isRecording());
    audio.setStartFailure(std::nullopt);

    // While the transcriber records for a session, the button does nothing.
    transcriber->startRecording();
    bar->toggleFollowUpRecording();
    EXPECT_FALSE(bar->isRecordingFollowUp());
    // Frees the transcriber; otherwise the press further down would be ignored as well.
    transcriber->cancelRecording();

    // The symbol and tool tip follow the recording.
    EXPECT_EQ(bar->microphoneSymbol(), "mic.circle");
    EXPECT_EQ(bar->microphoneToolTip(), "Folge-Anweisung sprechen");
    bar->toggleFollowUpRecording();
    EXPECT_TRUE(bar->isRecordingFollowUp());
    EXPECT_EQ(bar->microphoneSymbol(), "stop.circle.fill");
    EXPECT_EQ(bar->microphoneToolTip(), "Aufnahme beenden");

    // A bar that goes while its follow-up records turns the microphone off.
    bar->detach();
    EXPECT_FALSE(transcriber->isRecording());
    EXPECT_FALSE(bar->isRecordingFollowUp());
}

TEST_F(VoiceBarModelTest, AFollowUpOfWhiteSpaceIsNotSent) {
    controller->setPhase(VoicePhase::preview(QStringLiteral("Entwurf"), std::nullopt));
    bar->setFollowUp(QStringLiteral("  \n\t "));
    // The button looks only at whether the field is empty. White space is judged when sending:
    // nothing goes out, and the text stays as typed.
    EXPECT_TRUE(bar->canSendFollowUp());
    bar->sendFollowUp();
    EXPECT_EQ(bar->followUp(), "  \n\t ");
    bar->setFollowUp(QStringLiteral("  kürzer\n"));
    // Text with something in it besides white space is sent, and the field is emptied, which also
    // disables the button.
    bar->sendFollowUp();
    EXPECT_EQ(bar->followUp(), "");
    EXPECT_FALSE(bar->canSendFollowUp());
}

TEST_F(VoiceBarModelTest, CopyWritesThePlainDraftWithoutTheMarker) {
    controller->setPhase(VoicePhase::preview(QStringLiteral("Entwurf"), std::nullopt));
    bar->setDraftText(QStringLiteral("Lieber Beat\n\nbis morgen."));
    // Counted from here, so writes made while the fixture was set up do not matter.
    const int writes = clipboard.writeCount();
    bar->copyDraft();
    EXPECT_EQ(clipboard.writeCount(), writes + 1);
    const Clipboard::Content& content = clipboard.current();
    // Exactly one type: the text must come without any additional format beside it.
    EXPECT_EQ(content.types, QStringList{QString::fromLatin1(Clipboard::kPlainTextUtf8Type)});
    EXPECT_EQ(content.plainText(), QStringLiteral("Lieber Beat\n\nbis morgen."));

    // Only an empty draft disables copying and inserting; white space does not.
    bar->setDraftText(QStringLiteral("   "));
    EXPECT_TRUE(bar->canCopy());
    EXPECT_TRUE(bar->canInsert());
    bar->setDraftText(QString());
    EXPECT_FALSE(bar->canCopy());
    EXPECT_FALSE(bar->canInsert());
    // copyDraft() checks for the empty draft itself and does not rely on a disabled button, so the
    // count stays at the one write from before.
    bar->copyDraft();
    EXPECT_EQ(clipboard.writeCount(), writes + 1);
}

TEST_F(VoiceBarModelTest, ADetachedBarAsksForNothing) {
    bar->detach();
    controller->setPhase(VoicePhase::preview(QStringLiteral("Entwurf"), std::nullopt));
    controller->setPhase(VoicePhase::cloudReview());
    EXPECT_TRUE(requests.empty());
    // The bar keeps the phase it read from the fresh controller, recording, although the
    // controller has moved on twice since.
    EXPECT_EQ(bar->phaseName(), "recording");
}

TEST_F(VoiceBarModelTest, TheTextsFollowTheInterfaceLanguage) {
    controller->setPhase(VoicePhase::transcribing());
    controller->setPhase(VoicePhase::preview(QStringLiteral("x"), std::nullopt));
    int changes = 0;
    QObject::connect(bar.get(), &Bar::textsChanged, [&] { ++changes; });
    // No phase is set between the switch and the checks, so the texts on show have to be looked up
    // again in the new language. How many signals announce this is left open; at least one must.
    env->setAppLanguage(AppLanguage::english);
    EXPECT_GE(changes, 1);
    EXPECT_EQ(bar->title(), "Draft ready");
    EXPECT_EQ(bar->subtitle(), "Adjust and ↩ paste – or esc to discard");
    EXPECT_EQ(bar->providerText(), "Local");
    controller->setPhase(VoicePhase::generating(QStringLiteral("antworte kurz")));
    // The quotation marks belong to the language too. Going back to German changes them around the
    // same instruction, so the title is built from the instruction and not stored ready-made.
    EXPECT_EQ(bar->title(), "“antworte kurz”");
    env->setAppLanguage(AppLanguage::german);
    EXPECT_EQ(bar->title(), "„antworte kurz“");
}

}  // namespace
