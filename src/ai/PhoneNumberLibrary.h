#pragma once

class PhoneNumbers;

// Loads the phone-number library (libphonenumber behind PhoneNumbers) the first time a phone
// number is looked for, so that a program that never masks personal data maps neither
// libphonenumber nor Protocol Buffers and Abseil, which it brings. The library is looked for
// beside the program, then in the folder the build put it in (for tests, which run from
// elsewhere). Loaded once, never unloaded; safe from any thread.
namespace PhoneNumberLibrary {

// The library's file name.
inline constexpr char kFileName[] = "libtavrin-phonenumbers.so";

// The library's instance; null when it does not load (a program copied without it), after a
// "Tavrin: " line on stderr.
const PhoneNumbers* instance();

}  // namespace PhoneNumberLibrary
