/*
 * Holds the edited copy of a board's fields and derives from it what the editor card displays.
 * Each setter emits the shared changed() signal only on a real difference, upon which bindings
 * read the heading, swatches, symbol cells and dot colour again. These lists are built anew on
 * every read, so no cached selection can go stale. submit() ends the path by emitting save with
 * the current values.
 */
#include "BoardEditorModel.h"

#include "ColorFromHex.h"

#include <AppLanguage.h>
#include <Board.h>
#include <TextHelpers.h>

#include <QVariantMap>

namespace {

// Turns the stored order, opacity last, into Qt's #AARRGGBB text with opacity first: "#FF800080"
// becomes "#80ff8000". Text that reads as no colour gives "".
QString colourText(const QString& colorHex) {
    const std::optional<QColor> colour = colorFromHex(colorHex);
    return colour ? colour->name(QColor::HexArgb) : QString();
}

}  // namespace

BoardEditorModel::BoardEditorModel(QObject* parent) : QObject(parent) {}

const QStringList& BoardEditorModel::boardSymbols() {
    static const QStringList symbols = {
        QStringLiteral("envelope"), QStringLiteral("terminal"), QStringLiteral("link"),
        QStringLiteral("folder"),   QStringLiteral("chevron.left.forwardslash.chevron.right"),
        QStringLiteral("photo"),    QStringLiteral("star"),     QStringLiteral("book")};
    return symbols;
}

void BoardEditorModel::setIsNew(bool isNew) {
    if (isNew != m_isNew) {
        m_isNew = isNew;
        emit changed();
    }
}

void BoardEditorModel::setName(const QString& name) {
    if (name != m_name) {
        m_name = name;
        emit changed();
    }
}

void BoardEditorModel::setColorHex(const QString& colorHex) {
    if (colorHex != m_colorHex) {
        m_colorHex = colorHex;
        emit changed();
    }
}

void BoardEditorModel::setSymbolName(const QString& symbolName) {
    if (symbolName != m_symbolName) {
        m_symbolName = symbolName;
        emit changed();
    }
}

void BoardEditorModel::setIsProtected(bool isProtected) {
    if (isProtected != m_isProtected) {
        m_isProtected = isProtected;
        emit changed();
    }
}

QString BoardEditorModel::heading() const {
    return localized(m_isNew ? QStringLiteral("Neues Board") : QStringLiteral("Board bearbeiten"));
}

QString BoardEditorModel::saveTitle() const {
    return localized(m_isNew ? QStringLiteral("Anlegen") : QStringLiteral("Sichern"));
}

// Trims just as submit() does, so the button's state and the outcome of saving agree.
bool BoardEditorModel::canSave() const {
    return !TextHelpers::trimmingSpacesAndTabs(m_name).isEmpty();
}

QVariantList BoardEditorModel::swatches() const {
    QVariantList list;
    for (const QLatin1StringView entry : kBoardPalette) {
        const QString hex(entry);
        // The selection compares the texts exactly, upper and lower case included, not the colours
        // they stand for: the same colour written differently marks no swatch.
        list.append(QVariantMap{{QStringLiteral("colorHex"), hex},
                                {QStringLiteral("color"), colourText(hex)},
                                {QStringLiteral("selected"), m_colorHex == hex}});
    }
    return list;
}

QVariantList BoardEditorModel::symbolCells() const {
    QVariantList list;
    // The empty name stands for no symbol. A name that is neither empty nor among the offered
    // symbols selects no cell at all.
    list.append(QVariantMap{{QStringLiteral("symbolName"), QString()},
                            {QStringLiteral("selected"), m_symbolName.isEmpty()}});
    for (const QString& symbol : boardSymbols()) {
        list.append(QVariantMap{{QStringLiteral("symbolName"), symbol},
                                {QStringLiteral("selected"), m_symbolName == symbol}});
    }
    return list;
}

QString BoardEditorModel::dotColor() const {
    return colourText(m_colorHex);
}

// Checks the name itself instead of relying on canSave() having been asked. Only the emitted name
// is trimmed; m_name stays as typed.
bool BoardEditorModel::submit() {
    const QString trimmed = TextHelpers::trimmingSpacesAndTabs(m_name);
    if (trimmed.isEmpty()) {
        return false;
    }
    emit save(trimmed, m_colorHex, m_symbolName, m_isProtected);
    return true;
}
