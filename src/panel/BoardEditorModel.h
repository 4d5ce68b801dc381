#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantList>

// The rules of the board editor card: a new board or the edit of one, with its name, one of the
// eight palette colours, one of eight symbols (or none) and the protection flag. It edits
// copies and reports them through `save`; it stores nothing and closes nothing.
//
// The start values are set before the card shows (`isNew`, `name`, `colorHex`, `symbolName`
// with "" for none, `isProtected`). A colour outside the palette marks no swatch and goes back
// unchanged unless a swatch is chosen.
//
// Main thread only.
class BoardEditorModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isNew READ isNew WRITE setIsNew NOTIFY changed)
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY changed)
    Q_PROPERTY(QString colorHex READ colorHex WRITE setColorHex NOTIFY changed)
    Q_PROPERTY(QString symbolName READ symbolName WRITE setSymbolName NOTIFY changed)
    Q_PROPERTY(bool isProtected READ isProtected WRITE setIsProtected NOTIFY changed)
    Q_PROPERTY(QString heading READ heading NOTIFY changed)
    Q_PROPERTY(QString saveTitle READ saveTitle NOTIFY changed)
    Q_PROPERTY(bool canSave READ canSave NOTIFY changed)
    // The palette as swatches: {colorHex, color ("" when it reads as no colour), selected}.
    Q_PROPERTY(QVariantList swatches READ swatches NOTIFY changed)
    // The symbol cells, the one for no symbol first: {symbolName ("" for none), selected}.
    Q_PROPERTY(QVariantList symbolCells READ symbolCells NOTIFY changed)
    // The current colour as a colour for the no-symbol cell's dot; "" when it reads as none.
    Q_PROPERTY(QString dotColor READ dotColor NOTIFY changed)

public:
    explicit BoardEditorModel(QObject* parent = nullptr);

    // The eight symbols offered, in their order.
    static const QStringList& boardSymbols();

    bool isNew() const { return m_isNew; }
    void setIsNew(bool isNew);
    const QString& name() const { return m_name; }
    void setName(const QString& name);
    const QString& colorHex() const { return m_colorHex; }
    void setColorHex(const QString& colorHex);
    const QString& symbolName() const { return m_symbolName; }
    void setSymbolName(const QString& symbolName);
    bool isProtected() const { return m_isProtected; }
    void setIsProtected(bool isProtected);

    // "Neues Board" / "Board bearbeiten".
    QString heading() const;
    // "Anlegen" / "Sichern".
    QString saveTitle() const;
    // The name holds more than blanks and tabs.
    bool canSave() const;
    QVariantList swatches() const;
    QVariantList symbolCells() const;
    QString dotColor() const;

    // The save step (button and Return in the name field): with a name left after trimming
    // blanks and tabs, `save` with that name and the current colour, symbol and flag; else
    // nothing. True when it saved.
    Q_INVOKABLE bool submit();

signals:
    void changed();
    // symbolName "" means no symbol.
    void save(const QString& name, const QString& colorHex, const QString& symbolName,
              bool isProtected);

private:
    bool m_isNew = true;
    QString m_name;
    QString m_colorHex;
    QString m_symbolName;
    bool m_isProtected = false;
};
