/*
 * Holds the title and text of a snippet being edited and hands them out through save. Two flags,
 * whether the snippet exists and whether its text is editable, decide the heading, the condition
 * for saving and whether submit() passes on the text.
 */
#include "SnippetEditorModel.h"

#include <AppLanguage.h>
#include <MessageDetectors.h>

SnippetEditorModel::SnippetEditorModel(QObject* parent) : QObject(parent) {
    // canSave() depends on both flags and on the text, so either signal may change its result. The
    // title plays no part and is not connected.
    connect(this, &SnippetEditorModel::kindChanged, this, &SnippetEditorModel::canSaveChanged);
    connect(this, &SnippetEditorModel::textChanged, this, &SnippetEditorModel::canSaveChanged);
}

void SnippetEditorModel::setIsExisting(bool isExisting) {
    if (isExisting != m_isExisting) {
        m_isExisting = isExisting;
        emit kindChanged();
    }
}

void SnippetEditorModel::setTextEditable(bool textEditable) {
    if (textEditable != m_textEditable) {
        m_textEditable = textEditable;
        emit kindChanged();
    }
}

void SnippetEditorModel::setTitle(const QString& title) {
    if (title != m_title) {
        m_title = title;
        emit titleChanged();
    }
}

void SnippetEditorModel::setText(const QString& text) {
    if (text != m_text) {
        m_text = text;
        emit textChanged();
    }
}

QString SnippetEditorModel::heading() const {
    if (!m_isExisting) {
        return localized(QStringLiteral("Neues Snippet"));
    }
    return localized(m_textEditable ? QStringLiteral("Snippet bearbeiten")
                                    : QStringLiteral("Titel ändern"));
}

bool SnippetEditorModel::canSave() const {
    // A new snippet always edits its text.
    if (m_isExisting && !m_textEditable) {
        // Only the title can change here, so an empty text does not block saving.
        return true;
    }
    // Blanks and line breaks do not count (QString::trimmed takes both, and the rest of the
    // Unicode white space).
    return !m_text.trimmed().isEmpty();
}

bool SnippetEditorModel::monospaced() const {
    return MessageDetectors::looksLikeCode(m_text);
}

bool SnippetEditorModel::submit() {
    if (!canSave()) {
        return false;
    }
    const bool editsText = !m_isExisting || m_textEditable;
    // An invalid QVariant means that the text was not edited, which keeps it distinct from any
    // text value. Title and text go out untrimmed.
    emit save(m_title, editsText ? QVariant(m_text) : QVariant());
    return true;
}
