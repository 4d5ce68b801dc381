#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

class AppEnvironment;

// The fixed texts of the panel's views, through the program's one lookup in the interface
// language. `revision` rises when the language changes; a binding that reads it is evaluated
// again then.
//
// Main thread only.
class PanelTexts : public QObject {
    Q_OBJECT
    Q_PROPERTY(int revision READ revision NOTIFY revisionChanged)

public:
    explicit PanelTexts(AppEnvironment& environment, QObject* parent = nullptr);

    int revision() const { return m_revision; }

    // The text for a German key; "%1" in it is filled with `argument` when one is given.
    Q_INVOKABLE QString t(const QString& key) const;
    Q_INVOKABLE QString format(const QString& key, const QString& argument) const;
    // A shortcut named through the key-name table in the interface language: the modifiers
    // (Qt.KeyboardModifiers flags) and the key's text, "Strg+3" / "Ctrl+3".
    Q_INVOKABLE QString shortcut(int modifiers, const QString& key) const;

signals:
    void revisionChanged();

private:
    QPointer<AppEnvironment> m_environment;
    int m_revision = 0;
};
