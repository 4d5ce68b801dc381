// The phone-number library's entry point (see PhoneNumbers.h), the one symbol it exports.
#include "LibphonenumberPhoneNumbers.h"

extern "C" __attribute__((visibility("default"))) const PhoneNumbers* tavrinPhoneNumbers() {
    static const LibphonenumberPhoneNumbers instance;
    return &instance;
}
