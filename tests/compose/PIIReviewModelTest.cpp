// The review of a masked cloud prompt without a window, over the composition root with fakes:
// what the sheet shows for a prompt (masked text, chips, residuals, instruction part), masking
// a selection, releasing an item, the two outcomes, and the capture pause the sheets hold
// while on screen. The detectors are stood in by a fixed list, so that each case shows exactly
// what the review does with what they find.
#include <FakeEnvironmentTest.h>
#include <QtApplicationEnvironment.h>

#include <AppEnvironment.h>
#include <MaskingSession.h>
#include <PIIMatch.h>
#include <PIIReviewModel.h>
#include <PasteboardWatcher.h>

#include <QCoreApplication>
#include <QSignalSpy>
#include <gtest/gtest.h>

#include <memory>

namespace {

// SetUp() builds and starts an application environment for each test, so a QCoreApplication must
// exist before that. Google Test owns this object and sets it up first.
const ::testing::Environment* const kQtEnvironment = ::testing::AddGlobalTestEnvironment(
    new QtApplicationEnvironment<QCoreApplication>("tavrin-compose-test"));

// Stands in for the detectors: reports every listed text that occurs in the text, in list
// order. `inMaskedText` is reported only where the text already holds a placeholder: what the
// detectors still find after masking.
struct FixedFindings {
    QList<PIIMatch> found = {};
    QList<PIIMatch> inMaskedText = {};

    MaskingSession::Detector detector() const {
        // The lists are copied into the lambda. Tests pass their findings as temporaries and the
        // session uses the detector after those are gone, so captured references would dangle.
        return [found = found, inMaskedText = inMaskedText](const QString& text, bool) {
            QList<PIIMatch> result;
            for (const PIIMatch& match : found) {
                if (text.contains(match.original)) result.append(match);
            }
            // A '[' stands for "already masked". In "Anna Keller ruft an: +41 44 123 45 67" the
            // first pass reports the name alone; the phone number comes up once the text holds
            // [NAME_1], so it stays in clear and counts as a residual. A test prompt with a
            // bracket of its own would trigger this too early.
            if (text.contains(QLatin1Char('['))) {
                for (const PIIMatch& match : inMaskedText) {
                    if (text.contains(match.original)) result.append(match);
                }
            }
            return result;
        };
    }
};

const PIIMatch kAnna{QStringLiteral("Anna Keller"), PIICategory::name};
const PIIMatch kMail{QStringLiteral("anna.keller@example.ch"), PIICategory::email};
const PIIMatch kPhone{QStringLiteral("+41 44 123 45 67"), PIICategory::phone};
const PIIMatch kTom{QStringLiteral("Tom"), PIICategory::name};

const QString kSeparator = QStringLiteral("\n\n---\n");

class PIIReviewModelTest : public FakeEnvironmentTest {
protected:
    void SetUp() override {
        AppEnvironmentParts p = fakeParts();
        p.writeDiagnostic = [](const QString&) {};
        env = std::make_unique<AppEnvironment>(std::move(p));
        env->start();
    }

    // Each call makes a new session with its own numbering. A test in which two reviews, or a
    // review and a later prompt, share mappings keeps the pointer and builds the model itself.
    std::shared_ptr<MaskingSession> session(const FixedFindings& findings) {
        return std::make_shared<MaskingSession>(true, findings.detector());
    }

    std::unique_ptr<PIIReviewModel> review(const FixedFindings& findings, const QString& prompt) {
        return std::make_unique<PIIReviewModel>(*env, session(findings), prompt);
    }

    // Gives one value per chip, in chip order. A missing field yields an empty string instead of
    // failing here, so a wrong field name shows up as a difference in the comparison.
    static QStringList chipField(const PIIReviewModel& model, const char* field) {
        QStringList values;
        for (const QVariant& chip : model.chips()) {
            values.append(chip.toMap().value(QString::fromLatin1(field)).toString());
        }
        return values;
    }

    bool captureSuspended() const { return env->watcher()->isSuspended(); }
};

TEST_F(PIIReviewModelTest, WhatTheSheetShowsForAPrompt) {
    struct Case {
        const char* name;
        FixedFindings findings;
        QString prompt;
        QString instruction;
        QString text;
        QStringList chipOriginals;
        QStringList chipSymbols;
        int residuals;
        int instructionCount;
    };
    // Both parts are shown masked and without the separator; a prompt without one is all text. In
    // the last row "a" and "b" stay together with the separator between them. The mail address
    // comes first among the chips although the detector lists the name first. A name that stands
    // in both parts has a single mapping, so it gives one chip, and it adds one to the count for
    // the instruction.
    const std::vector<Case> cases = {
        {"no personal data", {}, "Schreibe freundlicher." + kSeparator + "Danke für alles.",
         "Schreibe freundlicher.", "Danke für alles.", {}, {}, 0, 0},
        {"no separator", {{kAnna}}, "Grüße an Anna Keller", "", "Grüße an [NAME_1]",
         {"Anna Keller"}, {"person"}, 0, 0},
        {"data in the text only", {{kAnna, kMail}},
         "Kürzer." + kSeparator + "Anna Keller, anna.keller@example.ch", "Kürzer.",
         "[NAME_1], [MAIL_1]", {"anna.keller@example.ch", "Anna Keller"},
         {"envelope", "person"}, 0, 0},
        {"a name in the instruction", {{kAnna}},
         "Antworte Anna Keller." + kSeparator + "Liebe Anna Keller, danke.",
         "Antworte [NAME_1].", "Liebe [NAME_1], danke.", {"Anna Keller"}, {"person"}, 0, 1},
        {"what the detectors still find", {{kAnna}, {kPhone}},
         "Anna Keller ruft an: +41 44 123 45 67", "", "[NAME_1] ruft an: +41 44 123 45 67",
         {"Anna Keller"}, {"person"}, 1, 0},
        {"only the first separator splits", {},
         "Kürzen." + kSeparator + "a" + kSeparator + "b", "Kürzen.", "a" + kSeparator + "b", {},
         {}, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto model = review(c.findings, c.prompt);
        EXPECT_EQ(model->instructionPart(), c.instruction);
        EXPECT_EQ(model->textPart(), c.text);
        EXPECT_EQ(model->mappingCount(), c.chipOriginals.size());
        EXPECT_EQ(chipField(*model, "original"), c.chipOriginals);
        EXPECT_EQ(chipField(*model, "symbol"), c.chipSymbols);
        EXPECT_EQ(chipField(*model, "placeholder"), model->placeholders());
        EXPECT_EQ(model->residualCount(), c.residuals);
        EXPECT_EQ(model->instructionMaskCount(), c.instructionCount);
        EXPECT_EQ(model->originalPrompt(), c.prompt);
    }
}

TEST_F(PIIReviewModelTest, ANameInTheInstructionOpensItsSectionWhenTheSheetComesOnScreen) {
    for (const bool inInstruction : {true, false}) {
        SCOPED_TRACE(inInstruction ? "in the instruction" : "in the text only");
        const QString prompt = inInstruction
                                   ? "Antworte Anna Keller." + kSeparator + "Hallo Anna Keller"
                                   : "Antworte." + kSeparator + "Hallo Anna Keller";
        auto model = review({{kAnna}}, prompt);
        // Building the model leaves the section closed; appear() decides, and a name in the text
        // part alone does not open it. The disappear() below gives back the capture pause that
        // appear() took.
        EXPECT_FALSE(model->showsInstruction());
        model->appear();
        EXPECT_EQ(model->showsInstruction(), inInstruction);
        model->disappear();
    }
}

TEST_F(PIIReviewModelTest, ReleasingAChipSendsItInClearAndNumberingGoesOn) {
    const PIIMatch ben{QStringLiteral("Ben Roth"), PIICategory::name};
    const PIIMatch cleo{QStringLiteral("Cleo Frei"), PIICategory::name};
    // Cleo is known to the detector but missing from the first prompt, so she gets her number in
    // the second review, after [NAME_2] has been released.
    auto shared = session({{kAnna, ben, cleo}});
    PIIReviewModel model(*env, shared, QStringLiteral("Anna Keller und Ben Roth"));
    ASSERT_EQ(model.placeholders(), QStringList({"[NAME_1]", "[NAME_2]"}));
    QSignalSpy changed(&model, &PIIReviewModel::reviewChanged);

    // The release is kept in the session, not in this model: the second review below, built over
    // the same session, leaves Ben Roth in clear although the detector reports him again.
    model.release(QStringLiteral("[NAME_2]"));

    EXPECT_EQ(changed.size(), 1);
    EXPECT_EQ(model.mappingCount(), 1);
    EXPECT_EQ(model.maskedPrompt(), QStringLiteral("[NAME_1] und Ben Roth"));
    // The detectors still find the released name; it is not warned about.
    EXPECT_EQ(model.residualCount(), 0);
    // The card unmasks with the same session: the released text has no mapping there either.
    EXPECT_EQ(shared->unmask(QStringLiteral("[NAME_1], [NAME_2]")),
              QStringLiteral("Anna Keller, [NAME_2]"));

    // A later new name does not take the released number.
    PIIReviewModel next(*env, shared, QStringLiteral("Anna Keller, Ben Roth, Cleo Frei"));
    EXPECT_EQ(next.maskedPrompt(), QStringLiteral("[NAME_1], Ben Roth, [NAME_3]"));
}

TEST_F(PIIReviewModelTest, MaskingASelection) {
    struct Case {
        const char* name;
        QString selection;
        QString masked;
        QStringList placeholders;
    };
    // Tom and Lindenhof are not in the detector's list, so both stand in clear until selected;
    // Anna Keller is masked from the start.
    const QString prompt = "Kürzer, an Tom." + kSeparator + "Tom, das Projekt Lindenhof startet. "
                           "Lindenhof ist vertraulich. Gruß Anna Keller";
    // A selection is trimmed and then masked wherever it occurs in the whole prompt: " Lindenhof "
    // becomes [EXTRA_1] in both places, and "Tom" reaches the instruction as well as the text.
    // Blank selections leave everything as it was.
    const std::vector<Case> cases = {
        {"nothing selected", "", "Kürzer, an Tom." + kSeparator +
                                     "Tom, das Projekt Lindenhof startet. Lindenhof ist "
                                     "vertraulich. Gruß [NAME_1]",
         {"[NAME_1]"}},
        {"only spaces", "   ", "Kürzer, an Tom." + kSeparator +
                                   "Tom, das Projekt Lindenhof startet. Lindenhof ist "
                                   "vertraulich. Gruß [NAME_1]",
         {"[NAME_1]"}},
        {"spaces and a line break", " \n\t", "Kürzer, an Tom." + kSeparator +
                                                 "Tom, das Projekt Lindenhof startet. Lindenhof "
                                                 "ist vertraulich. Gruß [NAME_1]",
         {"[NAME_1]"}},
        {"a word, everywhere in the prompt", " Lindenhof ",
         "Kürzer, an Tom." + kSeparator +
             "Tom, das Projekt [EXTRA_1] startet. [EXTRA_1] ist vertraulich. Gruß [NAME_1]",
         {"[NAME_1]", "[EXTRA_1]"}},
        {"a name also in the instruction", "Tom",
         "Kürzer, an [EXTRA_1]." + kSeparator +
             "[EXTRA_1], das Projekt Lindenhof startet. Lindenhof ist vertraulich. Gruß [NAME_1]",
         {"[NAME_1]", "[EXTRA_1]"}},
        // Across a placeholder: what stands in clear beside it is masked.
        {"across a placeholder", "Gruß [NAME_1]", "Kürzer, an Tom." + kSeparator +
                                                       "Tom, das Projekt Lindenhof startet. "
                                                       "Lindenhof ist vertraulich. [EXTRA_1] [NAME_1]",
         {"[NAME_1]", "[EXTRA_1]"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto model = review({{kAnna}}, prompt);
        QSignalSpy changed(model.get(), &PIIReviewModel::reviewChanged);
        model->maskSelection(c.selection);
        EXPECT_EQ(model->maskedPrompt(), c.masked);
        EXPECT_EQ(model->placeholders(), c.placeholders);
        // A single placeholder means that the detector's name is all that is masked, so the
        // selection did nothing. In that case no reviewChanged may come; a real change must
        // announce itself at least once.
        EXPECT_EQ(changed.isEmpty(), c.placeholders.size() == 1);
        if (c.placeholders.size() > 1) {
            EXPECT_EQ(chipField(*model, "symbol").last(), QStringLiteral("hand.raised"));
        }
    }
}

// A selection that holds a placeholder: the text in clear in it is masked, the placeholder
// stays; a selection with nothing in clear masks nothing and says so.
TEST_F(PIIReviewModelTest, MaskingASelectionThatHoldsAPlaceholder) {
    struct Case {
        const char* name;
        QString selection;
        QString masked;  // empty: unchanged
        QStringList added;
    };
    const QString prompt = QStringLiteral("Anna Keller aus München zahlt. Gruß, Anna Keller");
    // Selections are taken from the masked text and may cut a placeholder. What is left of it is
    // dropped, then punctuation and spaces at the edges: "E_1] aus München." leaves "aus München",
    // which is found although no full stop follows it in the prompt. Punctuation inside stays, so
    // the text between two placeholders becomes one item, "aus München zahlt. Gruß", without the
    // last comma. A comma alone is nothing to mask.
    const std::vector<Case> cases = {
        {"placeholder and a town", "[NAME_1] aus München",
         "[NAME_1] [EXTRA_1] zahlt. Gruß, [NAME_1]", {"aus München"}},
        {"a placeholder cut by the selection", "E_1] aus München.",
         "[NAME_1] [EXTRA_1] zahlt. Gruß, [NAME_1]", {"aus München"}},
        {"text between two placeholders", "[NAME_1] aus München zahlt. Gruß, [NAME_1]",
         "[NAME_1] [EXTRA_1], [NAME_1]", {"aus München zahlt. Gruß"}},
        {"a word before a placeholder", "Gruß, [NAME_1]",
         "[NAME_1] aus München zahlt. [EXTRA_1], [NAME_1]", {"Gruß"}},
        {"nothing in clear", ", [NAME_1]", "", {}},
        {"a cut placeholder alone", "AME_1]", "", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto model = review({{kAnna}}, prompt);
        const QString before = model->maskedPrompt();
        model->maskSelection(c.selection);
        EXPECT_EQ(model->maskedPrompt(), c.masked.isEmpty() ? before : c.masked);
        QStringList added;
        for (const MaskingSession::Mapping& mapping : model->session().mappings()) {
            // Items masked by hand carry the custom category, which keeps the detector's Anna
            // Keller out of this list.
            if (mapping.category == PIICategory::custom) added.append(mapping.original);
        }
        EXPECT_EQ(added, c.added);
        EXPECT_EQ(model->maskNotice(),
                  c.added.isEmpty() ? PIIReviewModel::kNothingMaskedNotice : QString());
    }

    // The notice goes with the next change.
    auto model = review({{kAnna}}, prompt);
    model->maskSelection(QStringLiteral("[NAME_1]"));
    EXPECT_EQ(model->maskNotice(), PIIReviewModel::kNothingMaskedNotice);
    model->maskSelection(QStringLiteral("München"));
    EXPECT_TRUE(model->maskNotice().isEmpty());
    EXPECT_FALSE(model->maskedPrompt().contains(QStringLiteral("München")));
}

// What the masker cannot be sure of is named under the warning and masked with one click, under
// its own category.
TEST_F(PIIReviewModelTest, LikelyItemsAreNamedAndMaskedWithOneClick) {
    // The fixed detector knows the name alone, so the town and the number are not its findings:
    // they come from a further check of what is left in clear after masking.
    auto model = review({{kAnna}},
                        QStringLiteral("Anna Keller, aufgewachsen in Leipzig, Konto 1234567."));
    EXPECT_EQ(model->residualCount(), 2);
    QStringList originals;
    QStringList symbols;
    for (const QVariant& item : model->residualItems()) {
        originals.append(item.toMap().value(QStringLiteral("original")).toString());
        symbols.append(item.toMap().value(QStringLiteral("symbol")).toString());
    }
    EXPECT_EQ(originals, QStringList({"Leipzig", "1234567"}));
    EXPECT_EQ(symbols, QStringList({"mappin.and.ellipse", "number"}));

    // Takes the item by its original text and uses the category found with it, so the town becomes
    // [ADRESSE_1] and not [EXTRA_1], as it would through a selection.
    model->maskResidual(QStringLiteral("Leipzig"));
    EXPECT_EQ(model->maskedPrompt(),
              QStringLiteral("[NAME_1], aufgewachsen in [ADRESSE_1], Konto 1234567."));
    EXPECT_EQ(model->residualCount(), 1);
    model->maskResidual(QStringLiteral("1234567"));
    EXPECT_EQ(model->maskedPrompt(),
              QStringLiteral("[NAME_1], aufgewachsen in [ADRESSE_1], Konto [NUMMER_1]."));
    EXPECT_EQ(model->residualCount(), 0);
    // What is no residual is not masked by this way.
    model->maskResidual(QStringLiteral("Konto"));
    EXPECT_EQ(model->mappingCount(), 3);
}

TEST_F(PIIReviewModelTest, AnAddedTermIsMaskedAlsoInTheNextRefinement) {
    auto shared = session({});
    PIIReviewModel model(*env, shared, QStringLiteral("Projekt Lindenhof"));
    // The detector finds nothing here, so the term is known through this call alone. It is stored
    // in the session, which is why a bare mask() on the session, without the model, replaces it in
    // the next text.
    model.addCustomTerm(QStringLiteral("Lindenhof"));
    EXPECT_EQ(model.maskedPrompt(), QStringLiteral("Projekt [EXTRA_1]"));
    EXPECT_EQ(shared->mask(QStringLiteral("Lindenhof, zweite Fassung")),
              QStringLiteral("[EXTRA_1], zweite Fassung"));
}

TEST_F(PIIReviewModelTest, SendReportsTheMaskedPromptOfThatMomentAndCancelNothingElse) {
    auto model = review({{kAnna, kTom}}, QStringLiteral("Tom trifft Anna Keller"));
    QSignalSpy sent(model.get(), &PIIReviewModel::sendRequested);
    QSignalSpy cancelled(model.get(), &PIIReviewModel::cancelRequested);
    // Numbers follow the detector's list, so Tom is [NAME_2] although he opens the sentence.
    // Releasing him before sending shows that send() reports the prompt as it stands now, not as
    // it was when the review opened.
    model->release(QStringLiteral("[NAME_2]"));
    model->send();
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent.first().at(0).toString(), QStringLiteral("Tom trifft [NAME_1]"));
    EXPECT_TRUE(cancelled.isEmpty());

    // The model reports an outcome and does not lock itself after the first one: cancel() after
    // send() still emits its own signal, and brings no second send.
    model->cancel();
    EXPECT_EQ(cancelled.size(), 1);
    EXPECT_EQ(sent.size(), 1);

    // A prompt without personal data is sent unchanged, through the same review.
    auto plain = review({}, "Fasse zusammen." + kSeparator + "Kein Name hier.");
    QSignalSpy plainSent(plain.get(), &PIIReviewModel::sendRequested);
    plain->send();
    ASSERT_EQ(plainSent.size(), 1);
    EXPECT_EQ(plainSent.first().at(0).toString(), plain->originalPrompt());
}

TEST_F(PIIReviewModelTest, CaptureResumesOnlyWhenTheLastSheetIsGone) {
    // captureSuspended() dereferences the watcher, so a missing one has to stop the test here.
    ASSERT_NE(env->watcher(), nullptr);
    auto first = review({{kAnna}}, QStringLiteral("Anna Keller"));
    auto second = review({{kAnna}}, QStringLiteral("Anna Keller"));
    // A model alone pauses nothing: only a sheet on screen does.
    EXPECT_EQ(env->maskingReviewCount(), 0);
    EXPECT_FALSE(captureSuspended());

    // Each model counts as one sheet, whatever the number of calls: three calls of appear() on two
    // models give 2, and two calls of disappear() on the first take away 1. Capture stays
    // suspended as long as the count is above zero.
    first->appear();
    second->appear();
    first->appear();  // a second appearance of the same sheet counts once
    EXPECT_EQ(env->maskingReviewCount(), 2);
    EXPECT_TRUE(captureSuspended());

    first->disappear();
    first->disappear();
    EXPECT_EQ(env->maskingReviewCount(), 1);
    EXPECT_TRUE(captureSuspended());

    // A sheet whose model goes while on screen ends its pause as well.
    second.reset();
    EXPECT_EQ(env->maskingReviewCount(), 0);
    EXPECT_FALSE(captureSuspended());
}

TEST_F(PIIReviewModelTest, APlaceholderIsMarkedWhereverItStands) {
    struct Case {
        const char* name;
        QString text;
        QStringList placeholders;
        QList<PIIReviewModel::Span> spans;
    };
    // Spans are start and length in UTF-16 units, as QString counts. In the second row "[NAME_1]"
    // takes 8 units and " und " five more, so the next span starts at 13. The waving hand takes
    // two units, which puts "[TEL_1]" at 9 instead of 8. The closing bracket keeps "[NAME_1]" from
    // matching inside "[NAME_12]". An empty placeholder has to be left out, as an empty string
    // matches at every position.
    const std::vector<Case> cases = {
        {"none", "Hallo", {"[NAME_1]"}, {}},
        {"twice, in text order", "[NAME_1] und [MAIL_1] an [NAME_1]", {"[NAME_1]", "[MAIL_1]"},
         {{0, 8}, {13, 8}, {25, 8}}},
        {"not inside a longer number", "[NAME_12] [NAME_1]", {"[NAME_1]"}, {{10, 8}}},
        {"after wide characters", "Grüße 👋 [TEL_1]", {"[TEL_1]"}, {{9, 7}}},
        {"an empty placeholder marks nothing", "abc", {""}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(PIIReviewModel::placeholderSpans(c.text, c.placeholders), c.spans);
        // Places are counted, not different placeholders: the second row gives 3 for two of them.
        EXPECT_EQ(PIIReviewModel::placeholderCount(c.text, c.placeholders), c.spans.size());
    }
}

}  // namespace
