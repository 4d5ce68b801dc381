#pragma once

#include "PhoneNumbers.h"

// PhoneNumbers over libphonenumber's PhoneNumberUtil and PhoneNumberMatcher. Built into the
// phone-number library alone, the only code that links libphonenumber (and through it Protocol
// Buffers and Abseil).
class LibphonenumberPhoneNumbers : public PhoneNumbers {
public:
    bool isSupportedRegion(const std::string& region) const override;
    std::vector<Match> findValid(const std::string& text,
                                 const std::string& region) const override;
    bool isValid(const std::string& number, const std::string& region) const override;
    bool isPossible(const std::string& number, const std::string& region) const override;
};
