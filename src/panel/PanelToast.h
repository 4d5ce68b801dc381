#pragma once

#include <QObject>
#include <QString>
#include <chrono>
#include <optional>

class Scheduler;

// The panel's one-line confirmation. show() puts the text up at once and takes it down
// kDuration later unless a newer toast came in between: every call advances a token, and a
// pending hide acts only while the token is still its own. The same text twice counts as two
// toasts; an empty text too. Callers pass final, translated text.
//
// Main thread only. The scheduler is not owned and must outlive the toast.
class PanelToast : public QObject {
    Q_OBJECT
    // The text shown now; empty while no toast is up (see `visible`).
    Q_PROPERTY(QString message READ message NOTIFY changed)
    Q_PROPERTY(bool visible READ isVisible NOTIFY changed)

public:
    static constexpr std::chrono::milliseconds kDuration{2500};

    explicit PanelToast(Scheduler& scheduler, QObject* parent = nullptr);
    ~PanelToast() override;

    QString message() const { return m_message.value_or(QString()); }
    bool isVisible() const { return m_message.has_value(); }
    const std::optional<QString>& current() const { return m_message; }
    int token() const { return m_token; }

    Q_INVOKABLE void show(const QString& message);

signals:
    void changed();

private:
    Scheduler& m_scheduler;
    std::optional<QString> m_message;
    int m_token = 0;
};
