#pragma once

#include <QColor>
#include <QDateTime>
#include <QObject>
#include <QString>
#include <QList>
#include <QVariant>
#include <functional>
#include <optional>
#include <utility>

// What a row of the panel's list shows that takes a rule rather than a layout: the highlighted
// part of the title, the meta line (source application and age), the countdown and fade of an
// expiring clip, and the swatch of a colour clip. The row view calls the invokables; the
// static functions are the rules themselves.
//
// Main thread only (the invokables); the static functions are pure.
class PanelRowFormatter : public QObject {
    Q_OBJECT

public:
    // An expiring row starts to fade this many seconds before its expiry.
    static constexpr double kFadeSeconds = 10;
    static constexpr double kMinimumOpacity = 0.4;
    static constexpr int kMinimumHighlightCharacters = 2;

    using Clock = std::function<QDateTime()>;

    // One button of the capsule a row shows while the pointer is over it.
    struct HoverButton {
        QString action;      // "keep", "pin", "rename" or "board"
        QString symbol;      // empty for "keep", which shows "timer" and "Behalten"
        QString tooltipKey;  // German text, looked up in the interface language
        bool operator==(const HoverButton&) const = default;
    };

    // `clock` gives the current time; the system clock when empty.
    explicit PanelRowFormatter(Clock clock = {}, QObject* parent = nullptr);

    // The row's title (override, else the clip's own), else the kind's label when that is empty.
    static QString rowTitle(const QString& title, const QString& kindLabel);
    // The range [begin, end) in UTF-16 units of `title` to highlight: the first occurrence of
    // `query` trimmed of spaces and tabs, ignoring case and diacritics. None when the trimmed
    // query has fewer than two characters or does not occur.
    static std::optional<std::pair<qsizetype, qsizetype>> highlightRange(const QString& title,
                                                                         const QString& query);
    // The source application's name (when present and not empty) and the age text, joined by
    // " · ".
    static QString metaText(const std::optional<QString>& sourceAppName, const QString& age);
    // 1 with ten or more seconds left, falling in a straight line to 0.4 at expiry and staying
    // there after it.
    static double expiryOpacity(const QDateTime& expiresAt, const QDateTime& now);
    // Seconds left, rounded half away from zero; 0 once passed.
    static qint64 countdownSeconds(const QDateTime& expiresAt, const QDateTime& now);
    // The buttons of the hover capsule, in order: keep (only an expiring clip), pin (only a
    // history row; "pin.slash" once pinned), rename, board.
    static QList<HoverButton> hoverButtons(bool expires, bool isBoardRow, bool isPinned);
    // The countdown's tooltip for `seconds` left, in the interface language.
    static QString countdownTooltip(qint64 seconds);
    // The colour of a colour clip's text; none for other kinds or text that is no colour.
    static std::optional<QColor> swatchColor(const QString& kindRawValue, const QString& text);

    // --- For the row view ------------------------------------------------------------------

    Q_INVOKABLE QDateTime now() const;
    Q_INVOKABLE QString title(const QString& title, const QString& kindLabel) const {
        return rowTitle(title, kindLabel);
    }
    // The title as styled text, HTML-escaped, with the highlighted range in `accent` and bold.
    Q_INVOKABLE QString titleMarkup(const QString& title, const QString& query,
                                    const QColor& accent) const;
    // metaText(); `sourceAppName` may be null. `age` is the row's age text, which the list
    // model keeps current (PanelListModel::AgeRole).
    Q_INVOKABLE QString metaLine(const QVariant& sourceAppName, const QString& age) const;
    // Both: 1 and 0 when `expiresAt` is null.
    Q_INVOKABLE double opacityAt(const QVariant& expiresAt, const QDateTime& now) const;
    Q_INVOKABLE int countdownAt(const QVariant& expiresAt, const QDateTime& now) const;
    // hoverButtons() as maps {action, symbol, tooltip}, the tooltip looked up.
    Q_INVOKABLE QVariantList hoverActions(bool expires, bool isBoardRow, bool isPinned) const;
    // countdownTooltip() of the seconds left at `now`; "" when `expiresAt` is null.
    Q_INVOKABLE QString countdownTooltipAt(const QVariant& expiresAt, const QDateTime& now) const;
    // A colour, or null.
    Q_INVOKABLE QVariant swatch(const QString& kindRawValue, const QString& text) const;

private:
    Clock m_clock;
};
