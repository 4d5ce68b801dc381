#pragma once

#include <QFlags>
#include <QList>
#include <QString>

// Finds postal addresses, phone numbers and dates in running text and says where they stand.
//
// Phone numbers come from libphonenumber's matcher: a number written without a country code is
// read in the finder's region (a two-letter code; by default the territory of the system
// locale), and only numbers that are valid for their region count. Beside it, whatever the
// region, the forms German and English texts write: a leading "+", "0" or "(" with the usual
// separators ("0171/2345678", "089 / 123 456 - 78", "+49 (0)171 2345678", "(030) 1234567"),
// valid in the finder's region or in Germany, Austria or Switzerland, and the North American
// groups ("(555) 123-4567", "555-123-4567"). Postal addresses follow our own rules for the
// German-speaking countries and English: a street whose name ends in a street type
// ("…strasse", "Karl-Marx-Straße", "…weg", "Street", "Rd.") with a house number ("12", "5a",
// "5-7"), optionally followed by a 4- or 5-digit postcode and a town on the same or the next
// line; a street without a type ending ("Am Markt 5", "An der Alster 12") only with a postcode
// and town; "number + street + type" in English with city and ZIP or postcode; or a
// "Postfach"/"P.O. Box"; a line holding only a postcode and town ("50667 Köln"), with the
// street line above it when that ends in a house number; an American town with state and ZIP
// ("Washington, DC 20500"), a directional after the street ("Avenue NW") allowed, and a British
// town with its postcode on a line of its own. A town ends at a sentence end or a line end.
// Dates are every date DateDetector knows (German, English, French, Italian, numeric, ISO,
// two-digit years), checked for range.
//
// Ranges are in UTF-16 code units of the text given. Results are in text order; two results
// never overlap (where an address would swallow a phone number, the earlier-starting one wins).
// A finder keeps no state that changes after construction: one instance may be used from
// several threads at once. Linear in the length of the text apart from the phone matcher's own
// candidate checks.
class EntityFinder {
public:
    enum class Type { address = 0x1, phoneNumber = 0x2, date = 0x4 };
    Q_DECLARE_FLAGS(Types, Type)

    struct Entity {
        Type type = Type::address;
        qsizetype start = 0;   // UTF-16 offset
        qsizetype length = 0;  // UTF-16 units

        friend bool operator==(const Entity&, const Entity&) = default;
    };

    // `phoneRegion`: ISO 3166 two-letter code such as "CH", "DE" or "AT"; an empty or unknown
    // code falls back to systemPhoneRegion().
    explicit EntityFinder(const QString& phoneRegion = {});
    virtual ~EntityFinder();

    // Every entity of one of `types` in `text`, in text order.
    virtual QList<Entity> find(const QString& text, Types types) const;

    // The phone region the finder reads local numbers in.
    QString phoneRegion() const { return m_phoneRegion; }

    // The territory of the system locale as a two-letter code, "CH" when the locale names none
    // (the "C" locale of a bare session) or one libphonenumber does not know.
    static QString systemPhoneRegion();

private:
    QString m_phoneRegion;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(EntityFinder::Types)
