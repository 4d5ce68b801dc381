/*
 * Runs a MaskingSession through scripted conversations and compares the text it gives back after
 * each step. The table cases share one runner: each step loads the scripted detector with its
 * findings, calls the session once, and after the last step the mappings and released texts are
 * compared as joined strings. State builds up inside a session, so the order of the steps in a
 * case matters. The tests after the table cover numbering, the amounts flag, the choice of when a
 * request is masked, two runs with the real detectors, and the category labels.
 */
#include "MaskingSession.h"

#include <AIService.h>
#include <FakeSettingsBackend.h>
#include <PIIMatch.h>
#include <Prompts.h>

#include <gtest/gtest.h>

#include <ostream>
#include <vector>

// GoogleTest finds this overload by the namespace of the argument's type. QString is a global
// class, so the function has to stay outside the anonymous namespace below; failure messages then
// show the readable text.
void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }

namespace {

using C = PIICategory;

// Holds a pointer to a string literal, which lives as long as the program, so copies of the table
// rows need no ownership.
struct Found {
    const char* original;
    PIICategory category;
};

enum class Op { mask, unmask, residuals, addCustom, suppress };

// One call on the session. For mask and residuals, `found` is what the detectors report for
// the text (each listed text that occurs in it, in this order).
struct Step {
    Op op;
    // The meaning follows the operation: a whole text for mask, unmask and residuals, the raw term
    // for addCustom (surrounding white space included), and the placeholder, not the original, for
    // suppress.
    const char* input;
    // The runner does not read this for addCustom and suppress; their effect shows in later steps
    // and in the final state of the case.
    const char* expected = "";  // mask, unmask: the text; residuals: the originals, "|"-joined
    // Findings do not carry over to the next step. A step that leaves this empty proves that the
    // session works from what it already knows, as when a second mask call still turns "Anna
    // Muster" into [NAME_1].
    std::vector<Found> found = {};
};

struct SessionCase {
    // Becomes part of the GoogleTest test name, so it must be unique in the table and hold only
    // letters and digits.
    const char* name;
    std::vector<Step> steps;
    const char* mappings;  // "placeholder=original" joined by "|", in mapping order
    // Originals still released after the last step, sorted and joined by "|". A text released and
    // then added as a custom term no longer counts: the case that does this with "Beat" expects an
    // empty list here.
    const char* suppressed = "";
};

// The table holds umlauts and a combining mark written as UTF-8 bytes, so the conversion must be
// from UTF-8 for lengths and matches to be right.
QString u(const char* text) { return QString::fromUtf8(text); }

// Reports the texts of the current step that occur in the text, in the step's order.
struct ScriptedDetector {
    std::vector<Found> found;
    // The amounts flag is ignored here; a test of its own checks that it arrives.
    QList<PIIMatch> operator()(const QString& text, bool) const {
        QList<PIIMatch> result;
        for (const Found& f : found) {
            // A plain, case-sensitive substring test: "Anna" also counts as found inside "Anna
            // Muster". A text that occurs twice is still reported once, so the session itself has
            // to replace each occurrence.
            if (text.contains(u(f.original))) {
                result.append(PIIMatch{u(f.original), f.category});
            }
        }
        return result;
    }
};

// Longer originals are numbered before shorter ones, whatever order the detector reports. For
// "Anna Muster schreibt. Gruss Anna" the detector gives "Anna" first, yet "Anna Muster" becomes
// [NAME_1] and "Anna" [NAME_2]. With equal lengths the detector's order stands. Custom terms come
// before detected texts in the mappings, and a text keeps the placeholder and category it got
// first until it is released.
const SessionCase kSessionCases[] = {
    {"SameTextTwiceOnePlaceholder",
     {{Op::mask, "Von anna.muster@example.ch, bitte an anna.muster@example.ch antworten",
       "Von [MAIL_1], bitte an [MAIL_1] antworten", {{"anna.muster@example.ch", C::email}}}},
     "[MAIL_1]=anna.muster@example.ch"},
    {"RefinementReusesPlaceholderWithoutDetection",
     {{Op::mask, "Antwort an Anna Muster", "Antwort an [NAME_1]", {{"Anna Muster", C::name}}},
      {Op::mask, "Kürzer: Liebe Anna Muster, danke!", "Kürzer: Liebe [NAME_1], danke!", {}}},
     "[NAME_1]=Anna Muster"},
    {"FirstCategoryKept",
     {{Op::mask, "Treffpunkt Bahnhofstrasse 12", "Treffpunkt [ADRESSE_1]",
       {{"Bahnhofstrasse 12", C::address}}},
      {Op::mask, "Bahnhofstrasse 12 ist gut", "[ADRESSE_1] ist gut",
       {{"Bahnhofstrasse 12", C::name}}}},
     "[ADRESSE_1]=Bahnhofstrasse 12"},
    {"NumberingGoesOnAfterRelease",
     {{Op::mask, "Anna und Beat", "[NAME_1] und [NAME_2]",
       {{"Anna", C::name}, {"Beat", C::name}}},
      {Op::suppress, "[NAME_2]"},
      {Op::mask, "Anna, Beat und Carla", "[NAME_1], Beat und [NAME_3]",
       {{"Anna", C::name}, {"Beat", C::name}, {"Carla", C::name}}},
      {Op::residuals, "[NAME_1], Beat und [NAME_3]", "", {{"Beat", C::name}}}},
     "[NAME_1]=Anna|[NAME_3]=Carla", "Beat"},
    {"CustomOfSpacesDoesNothing",
     {{Op::addCustom, "  \n\t "}, {Op::mask, "Nichts zu maskieren", "Nichts zu maskieren", {}}},
     ""},
    {"CustomTrimmedAndMasked",
     {{Op::addCustom, "  Projekt Falke\n"},
      {Op::mask, "Stand im Projekt Falke", "Stand im [EXTRA_1]", {}}},
     "[EXTRA_1]=Projekt Falke"},
    {"CustomNotInPromptMappedButPromptUnchanged",
     {{Op::addCustom, "Projekt Falke"},
      {Op::mask, "Kein Treffer hier", "Kein Treffer hier", {}}},
     "[EXTRA_1]=Projekt Falke"},
    {"ReleasedTextMaskedAgainAsCustom",
     {{Op::mask, "Gruss Beat", "Gruss [NAME_1]", {{"Beat", C::name}}},
      {Op::suppress, "[NAME_1]"},
      {Op::mask, "Gruss Beat", "Gruss Beat", {{"Beat", C::name}}},
      {Op::addCustom, "Beat"},
      {Op::mask, "Gruss Beat", "Gruss [EXTRA_1]", {{"Beat", C::name}}}},
     "[EXTRA_1]=Beat"},
    {"CustomOfMappedTextKeepsItsMapping",
     {{Op::mask, "Gruss Beat", "Gruss [NAME_1]", {{"Beat", C::name}}},
      {Op::addCustom, "Beat"}},
     "[NAME_1]=Beat"},
    {"SuppressOfUnknownPlaceholderDoesNothing",
     {{Op::mask, "Gruss Beat", "Gruss [NAME_1]", {{"Beat", C::name}}},
      {Op::suppress, "[NAME_9]"}},
     "[NAME_1]=Beat"},
    {"DollarAndBackslashRestoredLiterally",
     {{Op::addCustom, "Kasse $1 C:\\Daten\\0"},
      {Op::mask, "Ablage Kasse $1 C:\\Daten\\0 prüfen", "Ablage [EXTRA_1] prüfen", {}},
      {Op::unmask, "Ablage [EXTRA_1], also [extra 1]",
       "Ablage Kasse $1 C:\\Daten\\0, also Kasse $1 C:\\Daten\\0"}},
     "[EXTRA_1]=Kasse $1 C:\\Daten\\0"},
    {"TolerantForms",
     {{Op::mask, "Hallo Anna", "Hallo [NAME_1]", {{"Anna", C::name}}},
      {Op::unmask, "[name_1] [ NAME 1 ] [Name 1] [NAME1] [NAME_1]", "Anna Anna Anna Anna Anna"}},
     "[NAME_1]=Anna"},
    {"PlaceholderOfAnotherSessionUntouched",
     {{Op::mask, "Hallo Anna", "Hallo [NAME_1]", {{"Anna", C::name}}},
      {Op::unmask, "[NAME_9] und [NAME_1] und [TEL_1]", "[NAME_9] und Anna und [TEL_1]"}},
     "[NAME_1]=Anna"},
    {"TwelveNotRestoredByOne",
     {{Op::mask, "Hallo Anna", "Hallo [NAME_1]", {{"Anna", C::name}}},
      {Op::unmask, "[NAME_12], [name 12], [NAME_1]", "[NAME_12], [name 12], Anna"}},
     "[NAME_1]=Anna"},
    {"FirstNameAloneAndInsideFullName",
     {{Op::mask, "Anna Muster schreibt. Gruss Anna", "[NAME_1] schreibt. Gruss [NAME_2]",
       {{"Anna", C::name}, {"Anna Muster", C::name}}}},
     "[NAME_1]=Anna Muster|[NAME_2]=Anna"},
    {"TextOnlyInsideLongerStillMapped",
     {{Op::mask, "Gruss Anna Muster", "Gruss [NAME_1]",
       {{"Muster", C::name}, {"Anna Muster", C::name}}}},
     "[NAME_1]=Anna Muster|[NAME_2]=Muster"},
    {"LengthCountsCharactersAsSeen",
     // "Zoë" with a combining diaeresis is 3 characters like "Ziv": detector order kept.
     {{Op::mask, "Zoe\xCC\x88 und Ziv", "[NAME_2] und [NAME_1]",
       {{"Ziv", C::name}, {"Zoe\xCC\x88", C::name}}}},
     "[NAME_1]=Ziv|[NAME_2]=Zoe\xCC\x88"},
    {"NoPersonalDataUnchanged",
     {{Op::mask, "Bitte kürzer formulieren.", "Bitte kürzer formulieren.", {}}}, ""},
    {"ResidualsDropPlaceholdersAndReleased",
     {{Op::mask, "Gruss Beat", "Gruss [NAME_1]", {{"Beat", C::name}}},
      {Op::residuals, "Heimatort: [ADRESSE_1] Bern, Tel. 079 555 12 34", "079 555 12 34",
       {{"[ADRESSE_1] Bern", C::address}, {"079 555 12 34", C::phone}}}},
     "[NAME_1]=Beat"},
    // Short originals never rewrite a placeholder already written, and a phone number that
    // contains another original stays one piece.
    {"ShortOriginalsNeverRewritePlaceholders",
     {{Op::addCustom, "NAME"},
      {Op::addCustom, "1"},
      {Op::mask, "Anna Muster, Tel. 079 123 45 61, Feld NAME 1, Kasse 45",
       "[NAME_1], Tel. [TEL_1], Feld [EXTRA_1] [EXTRA_2], Kasse [BETRAG_1]",
       {{"Anna Muster", C::name}, {"079 123 45 61", C::phone}, {"45", C::amount}}},
      {Op::unmask, "[NAME_1], Tel. [TEL_1], Feld [EXTRA_1] [EXTRA_2], Kasse [BETRAG_1]",
       "Anna Muster, Tel. 079 123 45 61, Feld NAME 1, Kasse 45"}},
     "[EXTRA_1]=NAME|[EXTRA_2]=1|[TEL_1]=079 123 45 61|[NAME_1]=Anna Muster|[BETRAG_1]=45"},
    {"RestoredOriginalNotReadAsPlaceholder",
     {{Op::addCustom, "[NAME 2]"},
      {Op::mask, "Feld [NAME 2] und Anna", "Feld [EXTRA_1] und [NAME_1]", {{"Anna", C::name}}},
      {Op::mask, "Beat", "[NAME_2]", {{"Beat", C::name}}},
      {Op::unmask, "Feld [EXTRA_1] und [NAME_1], [NAME_2]", "Feld [NAME 2] und Anna, Beat"}},
     "[EXTRA_1]=[NAME 2]|[NAME_1]=Anna|[NAME_2]=Beat"},
};

// Keeps the session's own order, so a comparison pins the order of the mappings as well as their
// content. A session without mappings gives an empty string.
QString describe(const MaskingSession& session) {
    QStringList parts;
    for (const MaskingSession::Mapping& mapping : session.mappings()) {
        parts.append(mapping.placeholder + QLatin1Char('=') + mapping.original);
    }
    return parts.join(QLatin1Char('|'));
}

// Has to be in the same namespace as SessionCase to be found; without it GoogleTest would print
// the raw bytes of the row.
void PrintTo(const SessionCase& c, std::ostream* out) { *out << c.name; }

class MaskingSessionCases : public ::testing::TestWithParam<SessionCase> {};

// Each case gets a fresh session, so numbering starts at 1 in every row and nothing leaks between
// rows.
TEST_P(MaskingSessionCases, Behaves) {
    const SessionCase& c = GetParam();
    // Shared through a pointer because copying the lambda then copies only the pointer: findings
    // set later in the loop still reach the detector the session calls.
    auto detector = std::make_shared<ScriptedDetector>();
    MaskingSession session(true, [detector](const QString& text, bool includeAmounts) {
        return (*detector)(text, includeAmounts);
    });
    for (size_t i = 0; i < c.steps.size(); ++i) {
        const Step& step = c.steps[i];
        SCOPED_TRACE(testing::Message() << "step " << i << ": " << step.input);
        // Must come before the call below, since the session asks the detector during that call.
        detector->found = step.found;
        switch (step.op) {
        case Op::mask: EXPECT_EQ(session.mask(u(step.input)), u(step.expected)); break;
        case Op::unmask: EXPECT_EQ(session.unmask(u(step.input)), u(step.expected)); break;
        // The scripted detector's answer is filtered by the session. In one case it reports
        // "[ADRESSE_1] Bern" and "079 555 12 34", and only the phone number is expected, because
        // the other match contains a placeholder. Released originals are dropped too.
        case Op::residuals: {
            QStringList originals;
            for (const PIIMatch& match : session.residuals(u(step.input))) {
                originals.append(match.original);
            }
            EXPECT_EQ(originals.join(QLatin1Char('|')), u(step.expected));
            break;
        }
        case Op::addCustom: session.addCustom(u(step.input)); break;
        case Op::suppress: session.suppress(u(step.input)); break;
        }
    }
    EXPECT_EQ(describe(session), u(c.mappings));
    QStringList suppressed(session.suppressed().cbegin(), session.suppressed().cend());
    // Sorted so that the comparison does not depend on the order in which the session hands out
    // the released texts.
    suppressed.sort();
    EXPECT_EQ(suppressed.join(QLatin1Char('|')), u(c.suppressed));
}

INSTANTIATE_TEST_SUITE_P(Table, MaskingSessionCases, ::testing::ValuesIn(kSessionCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Calls placeholder() directly with a detector that finds nothing, so the numbers come from these
// calls alone.
TEST(MaskingSessionTest, CountersOnlyGrowAndMappingsKeepTheirCategory) {
    MaskingSession session(false, [](const QString&, bool) { return QList<PIIMatch>(); });
    EXPECT_EQ(session.placeholder(QStringLiteral("Anna"), C::name), QStringLiteral("[NAME_1]"));
    // The text decides, not the category: asking again for "Anna" as an address returns the
    // existing name placeholder and uses up no number.
    EXPECT_EQ(session.placeholder(QStringLiteral("Anna"), C::address), QStringLiteral("[NAME_1]"));
    EXPECT_EQ(session.placeholder(QStringLiteral("Beat"), C::name), QStringLiteral("[NAME_2]"));
    session.suppress(QStringLiteral("[NAME_2]"));
    // Releasing [NAME_2] removes its mapping but leaves the counter at 2, so "Carla" gets
    // [NAME_3]. Were the number used again, an earlier text that still holds [NAME_2] would be
    // restored with the wrong name.
    EXPECT_EQ(session.counter(C::name), 2);
    EXPECT_EQ(session.placeholder(QStringLiteral("Carla"), C::name), QStringLiteral("[NAME_3]"));
    EXPECT_EQ(session.placeholder(QStringLiteral("0791234567"), C::phone), QStringLiteral("[TEL_1]"));
    EXPECT_EQ(session.mappings().front(),
              (MaskingSession::Mapping{QStringLiteral("[NAME_1]"), QStringLiteral("Anna"), C::name}));
}

TEST(MaskingSessionTest, IncludeAmountsReachesTheDetector) {
    for (bool include : {false, true}) {
        // Starts as the opposite of the expected value, so the check also fails when the detector
        // is not called at all.
        bool seen = !include;
        MaskingSession session(include, [&seen](const QString&, bool includeAmounts) {
            seen = includeAmounts;
            return QList<PIIMatch>();
        });
        session.mask(QStringLiteral("CHF 12.50"));
        EXPECT_EQ(seen, include);
        // Reset so that the value left by mask cannot make the check of residuals pass.
        seen = !include;
        session.residuals(QStringLiteral("CHF 12.50"));
        EXPECT_EQ(seen, include);
    }
}

// A null session means that the request goes out unmasked. The amounts setting has no say in
// whether a session exists; it is only passed on to it.
TEST(MaskingSessionTest, ARequestIsMaskedOnlyForTheCloudWithProtectionOn) {
    struct Row {
        AIProviderKind provider;
        bool masking;
        bool amounts;
        bool expectSession;
    };
    const Row rows[] = {
        {AIProviderKind::cloud, true, true, true},   {AIProviderKind::cloud, true, false, true},
        {AIProviderKind::cloud, false, true, false}, {AIProviderKind::local, true, true, false},
        {AIProviderKind::off, true, true, false},
    };
    for (const Row& row : rows) {
        FakeSettingsBackend settings;
        AIService service(settings);
        service.setProvider(row.provider);
        service.setCloudMaskingEnabled(row.masking);
        service.setMaskAmountsEnabled(row.amounts);
        const std::shared_ptr<MaskingSession> session = MaskingSession::forRequest(service);
        SCOPED_TRACE(AIProviderKinds::rawValue(row.provider).toStdString());
        ASSERT_EQ(session != nullptr, row.expectSession);
        if (session) {
            EXPECT_EQ(session->includeAmounts(), row.amounts);
            EXPECT_TRUE(session->mappings().empty());
        }
    }
}

// With the real detectors: releasing an e-mail address sends it in clear, and the warning that
// follows names only what stands in the text as written, each once. The name "Anna Meier"
// that an address such as "anna.meier@…" suggests is not in the text.
TEST(MaskingSessionTest, AReleasedAddressLeavesNoWarningAboutNamesNotInTheText) {
    // Without a detector argument the session uses the real detectors.
    MaskingSession session(true);
    const QString text = QStringLiteral(
        "Hallo zusammen,\nbitte schickt die Unterlagen an anna.meier@example.com bis Freitag.\n"
        "Danke und Gruss");
    const QString masked = session.mask(text);
    // Works on a copy because replace() changes the string in place, and the original text is
    // needed again below.
    EXPECT_EQ(masked, QString(text).replace(QStringLiteral("anna.meier@example.com"),
                                            QStringLiteral("[MAIL_1]")));
    for (const MaskingSession::Mapping& mapping : session.mappings()) {
        EXPECT_TRUE(text.contains(mapping.original)) << mapping.original.toStdString();
    }
    // Masking the same text again must now leave the address in place although the detectors can
    // still find it; otherwise the user's release would have no effect.
    session.suppress(QStringLiteral("[MAIL_1]"));
    const QString sent = session.mask(text);
    EXPECT_EQ(sent, text);
    EXPECT_TRUE(session.residuals(sent).isEmpty());

    // What is still found is reported as it stands, each text once.
    const QString withName = text + QStringLiteral("\nAnna Meier");
    const QList<PIIMatch> residuals = session.residuals(withName);
    QStringList originals;
    for (const PIIMatch& match : residuals) {
        EXPECT_TRUE(withName.contains(match.original)) << match.original.toStdString();
        EXPECT_FALSE(originals.contains(match.original)) << match.original.toStdString();
        originals.append(match.original);
    }
    // Asks only that the name is among the findings, so other matches of the real detectors do not
    // fail the test.
    EXPECT_TRUE(originals.contains(QStringLiteral("Anna Meier")));
}

// A follow-up revises a draft inside a frame of "---" lines: words that open the draft's lines
// ("Line one.", "Will you …") are no names, while a name in the draft's signature still is.
TEST(MaskingSessionTest, TheRevisionRequestOfADraftMasksOnlyWhatIsPersonal) {
    struct Row {
        const char* draft;
        const char* expectedDraft;
    };
    const Row rows[] = {
        {"Line one.\nLine two is here.", "Line one.\nLine two is here."},
        {"Will you come on Monday?\nMark the date.", "Will you come on Monday?\nMark the date."},
        {"Roman und Sachbuch liegen bereit.\nWolf bleibt im Zoo.",
         "Roman und Sachbuch liegen bereit.\nWolf bleibt im Zoo."},
        {"See you on Monday.\n-- \nMark", "See you on Monday.\n-- \n[NAME_1]"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.draft);
        const QString request = QStringLiteral("add a closing line");
        // A new session for each row keeps the signature's name at [NAME_1].
        MaskingSession session(false);
        const QString sent =
            session.mask(Prompts::draftRevisionInstruction(QString::fromUtf8(row.draft), request));
        // The expected text is built by the same prompt function, so the frame and the request
        // must come through unmasked too, while a change in the frame's wording needs no change
        // here.
        EXPECT_EQ(sent.toStdString(),
                  Prompts::draftRevisionInstruction(QString::fromUtf8(row.expectedDraft), request)
                      .toStdString());
    }
}

TEST(PIICategoryTest, LabelsReadBackExactlyAndEachHasASymbol) {
    QStringList labels;
    QSet<QString> symbols;
    for (PIICategory category : kAllPIICategories) {
        const QString label = PIICategories::rawValue(category);
        labels.append(label);
        EXPECT_EQ(PIICategories::fromRawValue(label), category);
        // Reading is case-sensitive: a lower-case label gives no category.
        EXPECT_EQ(PIICategories::fromRawValue(label.toLower()), std::nullopt);
        symbols.insert(PIICategories::symbolName(category));
    }
    // Pins the order of kAllPIICategories together with the labels. The labels are also the
    // prefixes of the placeholders, as in [MAIL_1], so renaming one changes the masked texts.
    EXPECT_EQ(labels.join(QLatin1Char(' ')),
              QStringLiteral("NAME MAIL TEL IBAN KARTE ADRESSE BETRAG NUMMER DATUM EXTRA"));
    // The set merges equal names, so a size of 10 for the ten labels above shows that no two
    // categories share a symbol.
    EXPECT_EQ(symbols.size(), 10);
    // Nothing is trimmed or unwrapped before the comparison: a trailing space or the brackets of a
    // placeholder are enough for a label to be refused.
    for (const char* other : {"", "CUSTOM", "name", "NAME ", "[NAME]"}) {
        EXPECT_EQ(PIICategories::fromRawValue(u(other)), std::nullopt) << other;
    }
    EXPECT_EQ(PIICategories::symbolName(PIICategory::birthdate), QStringLiteral("birthday.cake"));
}

}  // namespace
