#pragma once

#include <cstddef>
#include <string>
#include <vector>

// libphonenumber as the phone-number library hands it to the program (PhoneNumberLibrary loads
// it on first use). Header only, with standard types: the library and the program each build
// their own copy of this interface, so nothing but the library's entry point crosses between
// them. Texts and numbers are UTF-8; regions are ISO 3166 two-letter codes, "ZZ" for a number
// with its country code. Safe to use from several threads at once.
class PhoneNumbers {
public:
    // A number the matcher found, in bytes of the text it was given.
    struct Match {
        std::size_t start = 0;
        std::size_t length = 0;
    };

    virtual ~PhoneNumbers() = default;

    virtual bool isSupportedRegion(const std::string& region) const = 0;
    // Every number valid for its region in `text`, numbers without a country code read in
    // `region`, in text order.
    virtual std::vector<Match> findValid(const std::string& text,
                                         const std::string& region) const = 0;
    // `number` parses in `region` and is a valid number there.
    virtual bool isValid(const std::string& number, const std::string& region) const = 0;
    // `number` parses in `region` and has a possible length there (assigned or not).
    virtual bool isPossible(const std::string& number, const std::string& region) const = 0;
};

// The phone-number library's one entry point: the library's one instance, never deleted.
using PhoneNumbersInstance = const PhoneNumbers* (*)();
inline constexpr char kPhoneNumbersInstanceSymbol[] = "tavrinPhoneNumbers";
