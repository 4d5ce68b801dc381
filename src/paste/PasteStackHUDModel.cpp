/*
 * Turns the stack controller's state into texts, progress dots and a button state for the view,
 * and passes button presses back to it. Nothing is cached here: a press changes the controller,
 * its changed() is forwarded, and the view then reads the properties afresh.
 */
#include "PasteStackHUDModel.h"

#include "PasteStackController.h"

#include <AppLanguage.h>
#include <TextHelpers.h>

PasteStackHUDModel::PasteStackHUDModel(PasteStackController& stack, QObject* parent)
    : QObject(parent), m_stack(stack) {
    connect(&m_stack, &PasteStackController::changed, this, &PasteStackHUDModel::changed);
}

QString PasteStackHUDModel::nextLabel() const {
    return localized(QStringLiteral("Als Nächstes:"));
}

QString PasteStackHUDModel::preview() const {
    const std::optional<ClipItem> clip = m_stack.current();
    if (!clip) {
        return QStringLiteral("–");
    }
    return TextHelpers::prefixCharacters(clip->displayTitle(), kPreviewLength);
}

// position() counts from 0, so the second of 5 clips reads "2 von 5". arg() fills the
// lowest-numbered marker first, which lets a translation swap %1 and %2.
QString PasteStackHUDModel::counter() const {
    return localized(QStringLiteral("Strg+V fügt ein · %1 von %2"))
        .arg(m_stack.position() + 1)
        .arg(m_stack.queue().size());
}

// With 3 clips at position 1 the entries are done, current, pending; with 13 clips the list stays
// empty.
QStringList PasteStackHUDModel::dots() const {
    const qsizetype count = m_stack.queue().size();
    QStringList result;
    if (count > kMaxDots) {
        return result;
    }
    for (qsizetype index = 0; index < count; ++index) {
        if (index < m_stack.position()) {
            result.append(QStringLiteral("done"));
        } else if (index == m_stack.position()) {
            result.append(QStringLiteral("current"));
        } else {
            result.append(QStringLiteral("pending"));
        }
    }
    return result;
}

bool PasteStackHUDModel::canGoBack() const {
    return m_stack.position() > 0;
}

QString PasteStackHUDModel::backHelp() const {
    return localized(QStringLiteral("Ein Item zurück"));
}

QString PasteStackHUDModel::skipHelp() const {
    return localized(QStringLiteral("Item überspringen"));
}

QString PasteStackHUDModel::cancelHelp() const {
    return localized(QStringLiteral("Stapel abbrechen (Rest verwerfen)"));
}

void PasteStackHUDModel::back() {
    m_stack.back();
}

void PasteStackHUDModel::skip() {
    m_stack.skip();
}

void PasteStackHUDModel::cancel() {
    m_stack.cancel();
}

void PasteStackHUDModel::retranslate() {
    emit changed();
}
