/*
 * Keeps the item count and separator of a joined paste and reports the user's choices through
 * signals. The stored text is held as given; current reads it and falls back to newline when it is
 * unknown. A choice runs from step or setCurrent through setStoredSeparator to the choose signal.
 */
#include "JoinPasteModel.h"

#include "JoinSeparator.h"

#include <AppLanguage.h>

#include <QVariantMap>

#include <algorithm>

JoinPasteModel::JoinPasteModel(QObject* parent)
    : QObject(parent), m_stored(JoinSeparators::rawValue(JoinSeparator::newline)) {}

void JoinPasteModel::setCount(int count) {
    if (count != m_count) {
        m_count = count;
        emit countChanged();
    }
}

void JoinPasteModel::setStoredSeparator(const QString& raw) {
    if (raw != m_stored) {
        m_stored = raw;
        emit currentChanged();
    }
}

QString JoinPasteModel::current() const {
    return JoinSeparators::rawValue(
        JoinSeparators::fromRaw(m_stored).value_or(JoinSeparator::newline));
}

QString JoinPasteModel::headline() const {
    // The number goes in after the translation, so the text is looked up with its placeholder
    // still in it.
    return localized(QStringLiteral("%lld Items zusammen einfügen"))
        .replace(QStringLiteral("%lld"), QString::number(m_count));
}

QVariantList JoinPasteModel::options() const {
    QVariantList list;
    for (const JoinSeparator separator : JoinSeparators::kAll) {
        list.append(QVariantMap{{QStringLiteral("raw"), JoinSeparators::rawValue(separator)},
                                {QStringLiteral("label"), JoinSeparators::label(separator)},
                                {QStringLiteral("preview"), JoinSeparators::preview(separator)}});
    }
    return list;
}

void JoinPasteModel::setCurrent(const QString& raw) {
    // Unlike setStoredSeparator, this refuses unknown text, so setCurrent never emits choose with
    // it.
    if (!JoinSeparators::fromRaw(raw)) {
        return;
    }
    setStoredSeparator(raw);
    // Emitted even when raw was already stored, in which case currentChanged is not.
    emit choose(raw);
}

void JoinPasteModel::step(int delta) {
    const auto& all = JoinSeparators::kAll;
    const JoinSeparator now = JoinSeparators::fromRaw(current()).value_or(JoinSeparator::newline);
    const auto position = std::find(all.begin(), all.end(), now) - all.begin();
    // Stops at the ends without wrapping: a delta of 1 on the last entry gives the same position,
    // so nothing is emitted.
    const auto next = std::clamp<qsizetype>(position + delta, 0, qsizetype(all.size()) - 1);
    if (next != position) {
        setCurrent(JoinSeparators::rawValue(all[std::size_t(next)]));
    }
}

void JoinPasteModel::submit() {
    emit paste(current());
}
