#pragma once

#include <QObject>
#include <QString>

// The rules of the rename card of a history clip: the title as edited, saved trimmed of
// blanks and tabs (an empty result removes the title), and "Titel entfernen" only for a clip
// that has a title. It stores nothing and closes nothing.
//
// Main thread only.
class RenameClipModel : public QObject {
    Q_OBJECT
    // The clip's present title, "" for none; the field starts with it.
    Q_PROPERTY(QString currentTitle READ currentTitle WRITE setCurrentTitle NOTIFY changed)
    Q_PROPERTY(QString title READ title WRITE setTitle NOTIFY changed)
    Q_PROPERTY(bool canRemove READ canRemove NOTIFY changed)

public:
    explicit RenameClipModel(QObject* parent = nullptr);

    const QString& currentTitle() const { return m_currentTitle; }
    // Also puts the title into the field.
    void setCurrentTitle(const QString& title);
    const QString& title() const { return m_title; }
    void setTitle(const QString& title);
    bool canRemove() const { return !m_currentTitle.isEmpty(); }

    // "Sichern" and Return: `save` with the title trimmed of blanks and tabs, possibly empty.
    Q_INVOKABLE void submit();
    // "Titel entfernen": `save` with the empty text, whatever the field holds.
    Q_INVOKABLE void removeTitle();

signals:
    void changed();
    void save(const QString& title);

private:
    QString m_currentTitle;
    QString m_title;
};
