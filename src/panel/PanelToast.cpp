#include "PanelToast.h"

#include <Scheduler.h>

#include <QPointer>

PanelToast::PanelToast(Scheduler& scheduler, QObject* parent)
    : QObject(parent), m_scheduler(scheduler) {}

PanelToast::~PanelToast() = default;

void PanelToast::show(const QString& message) {
    m_message = message;
    const int token = ++m_token;
    emit changed();
    QPointer<PanelToast> self(this);
    m_scheduler.schedule(kDuration, [self, token] {
        if (!self || self->m_token != token) {
            return;
        }
        self->m_message.reset();
        emit self->changed();
    });
}
