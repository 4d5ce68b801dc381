/*
 * Asks for a passphrase in a masked input dialog and passes the answer to a callback, once per
 * request. m_open tracks the dialog, so a request made while one is visible is refused with no
 * value.
 */
#include "QtPassphrasePrompt.h"

#include <AppLanguage.h>

#include <QInputDialog>
#include <QLineEdit>

QtPassphrasePrompt::QtPassphrasePrompt(std::function<QWindow*()> parentWindow)
    : m_parentWindow(std::move(parentWindow)) {}

QtPassphrasePrompt::~QtPassphrasePrompt() {
    // Rejecting emits finished, which answers the waiting caller with no value.
    if (m_open && m_open->isVisible()) {
        m_open->reject();
    }
}

void QtPassphrasePrompt::askPassphrase(const QString& title, const QString& informativeText,
                                       std::function<void(std::optional<QString>)> reply) {
    // A closed dialog lingers until its deferred deletion; only a visible one is open.
    if (m_open && m_open->isVisible()) {
        reply(std::nullopt);
        return;
    }
    auto* dialog = new QInputDialog;
    m_open = dialog;
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(title);
    // The label is rich text, so both strings are escaped: a "<" in the title shows as typed.
    // Passing both to one arg() call keeps a "%2" inside the title from being replaced.
    dialog->setLabelText(QStringLiteral("<b>%1</b><br><br>%2")
                             .arg(title.toHtmlEscaped(), informativeText.toHtmlEscaped()));
    dialog->setInputMode(QInputDialog::TextInput);
    dialog->setTextEchoMode(QLineEdit::Password);
    dialog->setOkButtonText(localized(QStringLiteral("OK")));
    dialog->setCancelButtonText(localized(QStringLiteral("Abbrechen")));
    dialog->setWindowModality(Qt::ApplicationModal);
    dialog->setMinimumWidth(360);
    if (QWindow* parent = m_parentWindow ? m_parentWindow() : nullptr) {
        dialog->winId();
        dialog->windowHandle()->setTransientParent(parent);
    }
    // The text is read once and handed on; the dialog and its field go with the close.
    QObject::connect(dialog, &QDialog::finished, dialog, [dialog, reply = std::move(reply)](int result) {
        // Stays empty on cancel; an accepted blank field gives an empty string instead, so callers
        // can tell the two apart.
        std::optional<QString> answer;
        if (result == QDialog::Accepted) {
            answer = dialog->textValue();
        }
        dialog->setTextValue(QString());
        reply(std::move(answer));
    });
    dialog->open();
}
