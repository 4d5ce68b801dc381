#pragma once

#include <QObject>
#include <QString>
#include <QVariantList>

// The rules of the join-paste card: the headline with the number of rows, one option per
// separator (label and one-line preview), the separator in use and what the buttons report.
// Choosing a separator reports `choose` at once, so the choice is remembered even when the
// card is then cancelled; "Einfügen" reports `paste`. It stores nothing and closes nothing.
//
// Main thread only.
class JoinPasteModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(int count READ count WRITE setCount NOTIFY countChanged)
    // The remembered raw value; one that names no separator shows and pastes as "newline" and
    // is left as it is until a separator is chosen.
    Q_PROPERTY(QString storedSeparator READ storedSeparator WRITE setStoredSeparator NOTIFY
                   currentChanged)
    // The raw value of the separator in use.
    Q_PROPERTY(QString current READ current NOTIFY currentChanged)
    Q_PROPERTY(QString headline READ headline NOTIFY countChanged)
    // {raw, label, preview} per separator, in the card's order.
    Q_PROPERTY(QVariantList options READ options CONSTANT)

public:
    explicit JoinPasteModel(QObject* parent = nullptr);

    int count() const { return m_count; }
    void setCount(int count);
    const QString& storedSeparator() const { return m_stored; }
    void setStoredSeparator(const QString& raw);
    QString current() const;
    // "<count> Items zusammen einfügen".
    QString headline() const;
    QVariantList options() const;

    // A click on a separator's row; a raw value that names no separator changes nothing.
    Q_INVOKABLE void setCurrent(const QString& raw);
    // The arrow keys: the next (+1) or previous (−1) separator, stopping at both ends.
    Q_INVOKABLE void step(int delta);
    // "Einfügen": `paste` with the separator in use.
    Q_INVOKABLE void submit();

signals:
    void countChanged();
    void currentChanged();
    void choose(const QString& separatorRaw);
    void paste(const QString& separatorRaw);

private:
    int m_count = 0;
    QString m_stored;
};
