/*
 * Answers questions about phone numbers by handing them to libphonenumber's shared
 * PhoneNumberUtil. The two checks on a single number parse it first and go on only when that
 * succeeds, while the search runs a matcher over a whole text. No state is kept between calls.
 */
#include "LibphonenumberPhoneNumbers.h"

#include <phonenumbers/phonenumbermatch.h>
#include <phonenumbers/phonenumbermatcher.h>
#include <phonenumbers/phonenumberutil.h>

#include <limits>
#include <optional>
#include <set>

using i18n::phonenumbers::PhoneNumber;
using i18n::phonenumbers::PhoneNumberMatch;
using i18n::phonenumbers::PhoneNumberMatcher;
using i18n::phonenumbers::PhoneNumberUtil;

namespace {

// Any parsing error becomes an empty optional, which both callers turn into false. The region is
// needed for numbers written without a country code: "030 123456" with "DE" gets country code 49.
std::optional<PhoneNumber> parse(const std::string& number, const std::string& region) {
    PhoneNumber parsed;
    if (PhoneNumberUtil::GetInstance()->Parse(number, region, &parsed) !=
        PhoneNumberUtil::NO_PARSING_ERROR) {
        return std::nullopt;
    }
    return parsed;
}

}  // namespace

bool LibphonenumberPhoneNumbers::isSupportedRegion(const std::string& region) const {
    std::set<std::string> regions;
    PhoneNumberUtil::GetInstance()->GetSupportedRegions(&regions);
    // Codes are compared exactly, so "DE" is found and "de" is not.
    return regions.count(region) > 0;
}

std::vector<PhoneNumbers::Match> LibphonenumberPhoneNumbers::findValid(
    const std::string& text, const std::string& region) const {
    std::vector<Match> found;
    // The largest possible number of tries keeps the matcher from giving up early in a text full
    // of digits that are no phone numbers.
    PhoneNumberMatcher matcher(*PhoneNumberUtil::GetInstance(), text, region,
                               PhoneNumberMatcher::VALID, std::numeric_limits<int>::max());
    PhoneNumberMatch match;
    while (matcher.HasNext()) {
        if (!matcher.Next(&match)) break;
        found.push_back({std::size_t(match.start()), std::size_t(match.length())});
    }
    return found;
}

bool LibphonenumberPhoneNumbers::isValid(const std::string& number,
                                         const std::string& region) const {
    const std::optional<PhoneNumber> parsed = parse(number, region);
    return parsed && PhoneNumberUtil::GetInstance()->IsValidNumber(*parsed);
}

bool LibphonenumberPhoneNumbers::isPossible(const std::string& number,
                                            const std::string& region) const {
    const std::optional<PhoneNumber> parsed = parse(number, region);
    // Looser than isValid: the number's length counts here, not whether its digits fall in an
    // assigned range.
    return parsed && PhoneNumberUtil::GetInstance()->IsPossibleNumber(*parsed);
}
