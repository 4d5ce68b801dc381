#pragma once

#include <QObject>
#include <QString>
#include <QVariant>

// The rules of the snippet editor card: a new text snippet, or the title (and, for a text or
// rich-text item, the text) of an existing board item. It edits copies and reports them
// through `save`; it stores nothing and closes nothing.
//
// Start values: `isExisting`, `textEditable` (false for link, image, file and colour items),
// `title` and `text`.
//
// Main thread only.
class SnippetEditorModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isExisting READ isExisting WRITE setIsExisting NOTIFY kindChanged)
    Q_PROPERTY(bool textEditable READ textEditable WRITE setTextEditable NOTIFY kindChanged)
    Q_PROPERTY(QString title READ title WRITE setTitle NOTIFY titleChanged)
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY textChanged)
    Q_PROPERTY(QString heading READ heading NOTIFY kindChanged)
    Q_PROPERTY(bool canSave READ canSave NOTIFY canSaveChanged)
    // The text reads like code: the editor uses a monospaced font.
    Q_PROPERTY(bool monospaced READ monospaced NOTIFY textChanged)

public:
    explicit SnippetEditorModel(QObject* parent = nullptr);

    bool isExisting() const { return m_isExisting; }
    void setIsExisting(bool isExisting);
    bool textEditable() const { return m_textEditable; }
    void setTextEditable(bool textEditable);
    const QString& title() const { return m_title; }
    void setTitle(const QString& title);
    const QString& text() const { return m_text; }
    void setText(const QString& text);

    // "Neues Snippet", "Snippet bearbeiten" or, for an item whose text cannot be edited,
    // "Titel ändern".
    QString heading() const;
    // Always for a title-only edit; else once the text holds more than blanks and line breaks.
    bool canSave() const;
    bool monospaced() const;

    // "Sichern": `save` with the title as typed and, where the text is edited, the text as
    // typed (else a null text). Nothing while canSave() is false. True when it saved.
    Q_INVOKABLE bool submit();

signals:
    void kindChanged();
    void titleChanged();
    void textChanged();
    void canSaveChanged();
    void save(const QString& title, const QVariant& text);

private:
    bool m_isExisting = false;
    bool m_textEditable = true;
    QString m_title;
    QString m_text;
};
