/*
 * Puts up a short message and removes it through a delayed callback. The callback carries the
 * token of its own show() call, which decides whether it may still clear the text.
 */
#include "PanelToast.h"

#include <Scheduler.h>

#include <QPointer>

#include <algorithm>

PanelToast::PanelToast(Scheduler& scheduler, QObject* parent)
    : QObject(parent), m_scheduler(scheduler) {}

PanelToast::~PanelToast() = default;

QString PanelToast::symbolFor(Kind kind) {
    switch (kind) {
        case Kind::success:
            return QStringLiteral("checkmark.circle.fill");
        case Kind::failure:
            return QStringLiteral("exclamationmark.triangle.fill");
        case Kind::info:
            return QStringLiteral("info.circle.fill");
    }
    return QStringLiteral("info.circle.fill");
}

QString PanelToast::nameOf(Kind kind) {
    switch (kind) {
        case Kind::success:
            return QStringLiteral("success");
        case Kind::failure:
            return QStringLiteral("failure");
        case Kind::info:
            return QStringLiteral("info");
    }
    return QStringLiteral("info");
}

std::chrono::milliseconds PanelToast::durationFor(const QString& message) {
    // Worked through: 20 characters give 1200 ms, raised to 2500; 100 give 6000; 200 give 12000,
    // cut to 10000. size() counts UTF-16 units, so many emoji count as two.
    const std::chrono::milliseconds reading = kReadingTimePerCharacter * message.size();
    return std::clamp(reading, kDuration, kLongestDuration);
}

void PanelToast::show(const QString& message, Kind kind) {
    m_message = message;
    m_kind = kind;
    // Raised before changed() goes out: if a slot calls show() again, the token moves on and this
    // call's callback finds itself outdated.
    const int token = ++m_token;
    emit changed();
    // Becomes null when the toast is destroyed, so a late callback returns without touching it.
    QPointer<PanelToast> self(this);
    m_scheduler.schedule(durationFor(message), [self, token] {
        if (!self || self->m_token != token) {
            return;
        }
        // The kind stays, so symbol and kindName do not change as the toast disappears.
        self->m_message.reset();
        emit self->changed();
    });
}
