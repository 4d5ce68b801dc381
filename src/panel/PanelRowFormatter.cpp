/*
 * Works out what a list row displays from plain values. The static functions hold the rules on
 * typed arguments; the invokable members unpack the view's QVariants, settle the null cases and
 * call them. Only now() reads a clock: fade, countdown and tooltip take the moment as an argument,
 * so they agree when the view passes the same one to each. A search highlight runs from folded()
 * through highlightRange(), which maps a match in the folded text back to the original title, to
 * titleMarkup(), which cuts and escapes the title there.
 */
#include "PanelRowFormatter.h"

#include <AppLanguage.h>
#include <ClipItemKind.h>
#include <ColorString.h>
#include <TextHelpers.h>

#include <QStringList>

#include <cmath>

namespace {

// Case- and diacritic-folded form of `text`, with the UTF-16 offset in `text` where the scalar
// behind each folded unit starts and ends.
struct Folded {
    // The three members grow together: begins[k] and ends[k] always belong to text[k].
    QString text;
    QList<qsizetype> begins;
    QList<qsizetype> ends;
};

// Folds one scalar at a time, because folding may change the number of units and folding the whole
// string would lose which source character each unit came from. Each folded unit of a surrogate
// pair at offset 3 gets begin 3 and end 5, so a range never cuts the pair in half.
Folded folded(const QString& text) {
    Folded result;
    qsizetype i = 0;
    while (i < text.size()) {
        const qsizetype width = (text[i].isHighSurrogate() && i + 1 < text.size() &&
                                 text[i + 1].isLowSurrogate())
                                    ? 2
                                    : 1;
        const QString piece =
            TextHelpers::foldingDiacritics(text.mid(i, width)).toCaseFolded();
        // A scalar that folds to nothing adds no entry and simply drops out of the search text.
        for (QChar unit : piece) {
            result.text.append(unit);
            result.begins.append(i);
            result.ends.append(i + width);
        }
        i += width;
    }
    return result;
}

}  // namespace

PanelRowFormatter::PanelRowFormatter(Clock clock, QObject* parent)
    : QObject(parent), m_clock(std::move(clock)) {}

QString PanelRowFormatter::rowTitle(const QString& title, const QString& kindLabel) {
    return title.isEmpty() ? kindLabel : title;
}

std::optional<std::pair<qsizetype, qsizetype>> PanelRowFormatter::highlightRange(
    const QString& title, const QString& query) {
    const QString needle = TextHelpers::trimmingSpacesAndTabs(query);
    // Counted before folding and in characters, so one character made of several UTF-16 units
    // still counts as one.
    if (TextHelpers::characterCount(needle) < kMinimumHighlightCharacters) {
        return std::nullopt;
    }
    const Folded haystack = folded(title);
    const QString foldedNeedle = folded(needle).text;
    // indexOf() finds an empty needle at 0, and the end lookup below would then read index -1.
    if (foldedNeedle.isEmpty()) {
        return std::nullopt;
    }
    const qsizetype at = haystack.text.indexOf(foldedNeedle);
    if (at < 0) {
        return std::nullopt;
    }
    // The end comes from the last matched unit, not from adding the needle's length, since folded
    // and original lengths can differ. If "Das Über" folds to "das uber" and the query to "ub", at
    // is 4 and the range is begins[4] = 4 to ends[5] = 6.
    return std::pair{haystack.begins[at], haystack.ends[at + foldedNeedle.size() - 1]};
}

QString PanelRowFormatter::metaText(const std::optional<QString>& sourceAppName,
                                    const QString& age) {
    QStringList parts;
    // Without a name the age stands alone, with no separator in front of it.
    if (sourceAppName && !sourceAppName->isEmpty()) {
        parts.append(*sourceAppName);
    }
    parts.append(age);
    return parts.join(QStringLiteral(" · "));
}

double PanelRowFormatter::expiryOpacity(const QDateTime& expiresAt, const QDateTime& now) {
    // Becomes negative once the expiry has passed.
    const double remaining = double(now.msecsTo(expiresAt)) / 1000.0;
    if (remaining >= kFadeSeconds) {
        return 1.0;
    }
    // With 5 seconds left this gives 0.4 + 0.6 * 5 / 10 = 0.7. Two seconds after expiry the line
    // would reach 0.28, which max() lifts to 0.4. The early return above keeps the value from
    // exceeding 1.
    return std::max(kMinimumOpacity,
                    kMinimumOpacity + (1.0 - kMinimumOpacity) * remaining / kFadeSeconds);
}

qint64 PanelRowFormatter::countdownSeconds(const QDateTime& expiresAt, const QDateTime& now) {
    const double remaining = double(now.msecsTo(expiresAt)) / 1000.0;
    // 2400 ms left show 2 and 2500 ms show 3, so 0 already appears in the last half second before
    // expiry. The type is spelled out because max() cannot deduce one from an int and a 64-bit
    // value.
    return std::max<qint64>(0, std::llround(remaining));
}

std::optional<QColor> PanelRowFormatter::swatchColor(const QString& kindRawValue,
                                                     const QString& text) {
    // The kind decides first: a plain text clip that happens to read like a colour gets no swatch
    // and is not parsed.
    if (kindRawValue != ClipItemKinds::rawValue(ClipItemKind::color)) {
        return std::nullopt;
    }
    const std::optional<RGBAColor> color = parseColorString(text);
    if (!color) {
        return std::nullopt;
    }
    return QColor::fromRgbF(float(color->red), float(color->green), float(color->blue),
                            float(color->alpha));
}

QDateTime PanelRowFormatter::now() const {
    // Calling an empty std::function would throw, hence the test. UTC is fine next to expiry times
    // in another zone, because msecsTo() compares instants.
    return m_clock ? m_clock() : QDateTime::currentDateTimeUtc();
}

QString PanelRowFormatter::titleMarkup(const QString& title, const QString& query,
                                       const QColor& accent) const {
    const auto range = highlightRange(title, query);
    // The view reads the result as styled text, so a title without a match must be escaped too, or
    // a "<" in it would start a tag.
    if (!range) {
        return title.toHtmlEscaped();
    }
    // The range counts units of the raw title, so the title is cut first and each piece escaped
    // afterwards; escaping first would shift the offsets, as "&" grows to "&amp;". arg() applies
    // to the tag literal alone, so a "%1" in the title survives. HexRgb drops the accent's alpha.
    return title.left(range->first).toHtmlEscaped() +
           QStringLiteral("<font color=\"%1\"><b>").arg(accent.name(QColor::HexRgb)) +
           title.mid(range->first, range->second - range->first).toHtmlEscaped() +
           QStringLiteral("</b></font>") + title.mid(range->second).toHtmlEscaped();
}

QString PanelRowFormatter::metaLine(const QVariant& sourceAppName, const QString& age) const {
    const std::optional<QString> app =
        sourceAppName.isNull() ? std::nullopt : std::optional(sourceAppName.toString());
    return metaText(app, age);
}

double PanelRowFormatter::opacityAt(const QVariant& expiresAt, const QDateTime& now) const {
    const QDateTime moment = expiresAt.toDateTime();
    // A value that does not convert to a valid date is treated like null: the row does not fade.
    return expiresAt.isNull() || !moment.isValid() ? 1.0 : expiryOpacity(moment, now);
}

int PanelRowFormatter::countdownAt(const QVariant& expiresAt, const QDateTime& now) const {
    const QDateTime moment = expiresAt.toDateTime();
    return expiresAt.isNull() || !moment.isValid() ? 0 : int(countdownSeconds(moment, now));
}

QVariant PanelRowFormatter::swatch(const QString& kindRawValue, const QString& text) const {
    const std::optional<QColor> color = swatchColor(kindRawValue, text);
    return color ? QVariant(*color) : QVariant();
}

// Returns tooltip keys rather than translated text, so the rule does not depend on the interface
// language; hoverActions() looks them up. A pinned history row that does not expire gets pin with
// "pin.slash", rename and board.
QList<PanelRowFormatter::HoverButton> PanelRowFormatter::hoverButtons(bool expires,
                                                                     bool isBoardRow,
                                                                     bool isPinned) {
    QList<HoverButton> buttons;
    if (expires) {
        buttons.append({QStringLiteral("keep"), QString(),
                        QStringLiteral("Auto-Löschung entfernen")});
    }
    if (!isBoardRow) {
        // One tooltip for both states.
        buttons.append({QStringLiteral("pin"),
                        isPinned ? QStringLiteral("pin.slash") : QStringLiteral("pin"),
                        QStringLiteral("Pinnen")});
    }
    buttons.append({QStringLiteral("rename"), QStringLiteral("character.cursor.ibeam"),
                    QStringLiteral("Titel geben (Strg+R)")});
    buttons.append({QStringLiteral("board"), QStringLiteral("square.grid.2x2"),
                    QStringLiteral("In Board speichern (Strg+B)")});
    return buttons;
}

QString PanelRowFormatter::countdownTooltip(qint64 seconds) {
    // The lookup comes before arg(), since the key is the text with its "%1" still in place.
    return localized(QStringLiteral("Sensibler Inhalt – verschwindet in %1 s. Klicken zum Behalten."))
        .arg(seconds);
}

QVariantList PanelRowFormatter::hoverActions(bool expires, bool isBoardRow,
                                             bool isPinned) const {
    QVariantList list;
    for (const HoverButton& button : hoverButtons(expires, isBoardRow, isPinned)) {
        list.append(QVariantMap{{QStringLiteral("action"), button.action},
                                {QStringLiteral("symbol"), button.symbol},
                                {QStringLiteral("tooltip"), localized(button.tooltipKey)}});
    }
    return list;
}

QString PanelRowFormatter::countdownTooltipAt(const QVariant& expiresAt,
                                              const QDateTime& now) const {
    if (expiresAt.isNull() || !expiresAt.isValid()) {
        return QString();
    }
    // Uses the same rounding as countdownAt(), so for the same moment the tooltip names the number
    // the row shows.
    return countdownTooltip(countdownSeconds(expiresAt.toDateTime(), now));
}
