// The masking session over the labelled corpus with the real detectors: what leaves the
// computer holds none of the strictly detected data, and every text comes back unchanged.
#include "MaskingSession.h"

#include <PIICorpus.h>

#include <EntityFinder.h>
#include <PIIMasker.h>

#include <gtest/gtest.h>

#include <ostream>

void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }

namespace {

bool strictlyMasked(PIICategory category) {
    switch (category) {
    case PIICategory::email:
    case PIICategory::iban:
    case PIICategory::card:
    case PIICategory::phone:
    case PIICategory::amount: return true;
    default: return false;
    }
}

class MaskingSessionCorpus : public ::testing::TestWithParam<QStringList> {
protected:
    const EntityFinder finder{QStringLiteral("CH")};
    MaskingSession::Detector detector() const {
        return [this](const QString& text, bool includeAmounts) {
            return PIIMasker::detect(text, includeAmounts, finder);
        };
    }
};

// Each row: hand-marked terms added before masking. Short ones ("NAME", "TEL", "1") occur in
// the placeholders themselves and must never rewrite them.
TEST_P(MaskingSessionCorpus, MaskedTextHoldsNoStrictDataAndUnmasksToTheOriginal) {
    const QList<PIICorpus::Text> corpus = PIICorpus::all();
    ASSERT_FALSE(corpus.isEmpty());
    for (const PIICorpus::Text& entry : corpus) {
        SCOPED_TRACE(entry.id.toStdString());
        MaskingSession session(true, detector());
        for (const QString& term : GetParam()) {
            session.addCustom(term);
        }
        const QString masked = session.mask(entry.text);
        EXPECT_EQ(session.unmask(masked), entry.text) << masked.toStdString();
        for (const PIICorpus::Span& span : entry.spans) {
            const QString data = entry.text.mid(span.start, span.length);
            if (strictlyMasked(span.category)) {
                EXPECT_FALSE(masked.contains(data))
                    << PIICategories::rawValue(span.category).toStdString() << " "
                    << data.toStdString() << " in " << masked.toStdString();
            }
        }
        // A refinement with the same text changes nothing.
        const auto mappings = session.mappings();
        EXPECT_EQ(session.mask(entry.text), masked);
        EXPECT_EQ(session.mappings(), mappings);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Terms, MaskingSessionCorpus,
    ::testing::Values(QStringList(),
                      QStringList{QStringLiteral("NAME"), QStringLiteral("TEL"), QStringLiteral("1"),
                                  QStringLiteral("_"), QStringLiteral("]")}),
    [](const auto& info) { return info.param.isEmpty() ? std::string("None") : std::string("ShortTerms"); });

}  // namespace
