#pragma once

#include <QObject>
#include <QString>
#include <chrono>
#include <optional>

class Scheduler;

// The panel's short message. show() puts the text up at once and takes it down
// durationFor(text) later unless a newer toast came in between: every call advances a token,
// and a pending hide acts only while the token is still its own. The same text twice counts
// as two toasts; an empty text too. Callers pass final, translated text.
//
// A toast has a kind: a success confirms what was done, a failure says what went wrong (never
// with the success check mark), an info tells a change of state that is neither. The kind
// decides the symbol (a name of the icon table) and the view's colour.
//
// Main thread only. The scheduler is not owned and must outlive the toast.
class PanelToast : public QObject {
    Q_OBJECT
    // The text shown now; empty while no toast is up (see `visible`).
    Q_PROPERTY(QString message READ message NOTIFY changed)
    Q_PROPERTY(bool visible READ isVisible NOTIFY changed)
    // "success", "failure" or "info": the kind of the toast shown last.
    Q_PROPERTY(QString kindName READ kindName NOTIFY changed)
    // The icon-table symbol of that kind.
    Q_PROPERTY(QString symbol READ symbol NOTIFY changed)

public:
    enum class Kind { success, failure, info };
    Q_ENUM(Kind)

    static constexpr std::chrono::milliseconds kDuration{2500};
    // A text that says what to do stays up long enough to be read, within a limit.
    static constexpr std::chrono::milliseconds kReadingTimePerCharacter{60};
    static constexpr std::chrono::milliseconds kLongestDuration{10000};

    // kDuration, or kReadingTimePerCharacter for each character of a longer text, at most
    // kLongestDuration.
    static std::chrono::milliseconds durationFor(const QString& message);

    explicit PanelToast(Scheduler& scheduler, QObject* parent = nullptr);
    ~PanelToast() override;

    static QString symbolFor(Kind kind);
    static QString nameOf(Kind kind);

    QString message() const { return m_message.value_or(QString()); }
    bool isVisible() const { return m_message.has_value(); }
    const std::optional<QString>& current() const { return m_message; }
    Kind kind() const { return m_kind; }
    QString kindName() const { return nameOf(m_kind); }
    QString symbol() const { return symbolFor(m_kind); }
    int token() const { return m_token; }

    Q_INVOKABLE void show(const QString& message, Kind kind = Kind::success);

signals:
    void changed();

private:
    Scheduler& m_scheduler;
    std::optional<QString> m_message;
    Kind m_kind = Kind::success;
    int m_token = 0;
};
