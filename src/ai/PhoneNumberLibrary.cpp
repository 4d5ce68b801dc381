/*
 * Resolves the entry point of a shared library on first use and hands out the instance it returns.
 * A failed load is remembered as null, so it is neither tried again nor reported twice.
 */
#include "PhoneNumberLibrary.h"

#include "PhoneNumbers.h"

#include <ProgramLibrary.h>

#include <cstdio>

namespace PhoneNumberLibrary {

const PhoneNumbers* instance() {
    // The language runs this initialiser once, even when several threads arrive together; the
    // others wait for its result.
    static const PhoneNumbers* const loaded = [] {
        QString failure;
        const auto entry = reinterpret_cast<PhoneNumbersInstance>(ProgramLibrary::entryPoint(
            {ProgramLibrary::besideProgram(QLatin1String(kFileName)),
             QStringLiteral(TAVRIN_PHONE_NUMBERS_BUILD_FOLDER "/") + QLatin1String(kFileName)},
            kPhoneNumbersInstanceSymbol, failure));
        if (entry == nullptr) {
            std::fprintf(stderr, "Tavrin: phone numbers are found by their written form alone: %s\n",
                         failure.toLocal8Bit().constData());
            return static_cast<const PhoneNumbers*>(nullptr);
        }
        return entry();
    }();
    return loaded;
}

}  // namespace PhoneNumberLibrary
