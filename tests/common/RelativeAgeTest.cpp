// How long ago a moment lies, in words: the abbreviated numeric form of the panel's rows and
// the named form of the library's "Zuletzt: …".
#include <RelativeAge.h>

#include <gtest/gtest.h>

namespace {

// A fixed moment in UTC keeps the results independent of the clock and of daylight saving on the
// machine.
const QDateTime kNow(QDate(2026, 3, 2), QTime(9, 0), Qt::UTC);

using Style = RelativeAge::Style;

TEST(RelativeAgeTest, LargestWholeUnitInEachStyle) {
    struct Case {
        const char* name;
        qint64 secondsAgo;  // negative: ahead
        const char* locale;
        Style style;
        QString expected;
    };
    // Units are cut down to whole ones, not rounded to a calendar: 15 days are 2 weeks and a day,
    // 61 days are 2 months of 30 days and a day, 800 days are 2 years of 365 days and 70 days.
    // Both styles share the wording below one second.
    const std::vector<Case> cases = {
        {"seconds, abbreviated", 30, "en", Style::abbreviated, "30 sec. ago"},
        {"two hours, abbreviated", 7200, "en", Style::abbreviated, "2 hr. ago"},
        {"German minutes, abbreviated", 300, "de", Style::abbreviated, "vor 5 Min."},
        {"three days, abbreviated", 3 * 86400, "en", Style::abbreviated, "3 days ago"},
        {"a day is not a word in the abbreviated form", 86400 + 60, "de", Style::abbreviated,
         "vor 1 Tag"},
        {"yesterday by name", 86400 + 60, "en", Style::named, "yesterday"},
        {"gestern by name", 86400 + 60, "de", Style::named, "gestern"},
        {"full unit names", 3 * 3600, "en", Style::named, "3 hours ago"},
        {"full German unit names", 3 * 86400, "de", Style::named, "vor 3 Tagen"},
        {"weeks", 15 * 86400, "en", Style::named, "2 weeks ago"},
        {"months of 30 days", 61 * 86400, "en", Style::named, "2 months ago"},
        {"years of 365 days", 800 * 86400, "en", Style::named, "2 years ago"},
        {"ahead", -7200, "en", Style::named, "in 2 hours"},
        {"under a second, abbreviated", 0, "de", Style::abbreviated, "gerade eben"},
        {"under a second, English", 0, "en", Style::abbreviated, "just now"},
        {"under a second, named", 0, "de", Style::named, "gerade eben"},
        {"a second", 1, "de", Style::abbreviated, "vor 1 Sek."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The minus sign turns an age into a moment before kNow. An age of -7200 therefore lies
        // two hours ahead and reads "in 2 hours".
        EXPECT_EQ(RelativeAge::format(kNow.addSecs(-c.secondsAgo), kNow, c.locale, c.style),
                  c.expected);
    }
}

// Each argument is tried as the invalid one, once per style, and either way the text is empty
// rather than an age counted from a meaningless date.
TEST(RelativeAgeTest, InvalidMomentsGiveNothing) {
    EXPECT_EQ(RelativeAge::format(QDateTime(), kNow, "de"), QString());
    EXPECT_EQ(RelativeAge::format(kNow, QDateTime(), "de", Style::named), QString());
}

}  // namespace
