#pragma once

#include <QDateTime>
#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class AppEnvironment;
class RecipientFieldsView;
class RecipientValues;

// The card that fills a board template before it is pasted: the recipient (prefilled from the
// clipboard and the latest copies) when the template needs one, and one value per custom field,
// in the template's order. Its paste renders the template and hands the finished text to the
// host, which closes the card and pastes it as plain text; the card stores nothing and closes
// nothing itself.
//
// Field names are lowercased, so two placeholders differing only in case share one value. An
// empty value leaves its placeholder as written. Main thread only; the environment is not owned
// and must outlive the card.
class TemplateFillModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString templateText READ templateText CONSTANT)
    Q_PROPERTY(bool needsRecipient READ needsRecipient CONSTANT)
    Q_PROPERTY(bool needsGender READ needsGender CONSTANT)
    Q_PROPERTY(int cardWidth READ cardWidth CONSTANT)
    Q_PROPERTY(QString symbol READ symbol CONSTANT)
    Q_PROPERTY(QString title READ title NOTIFY textsChanged)
    Q_PROPERTY(QStringList customFields READ customFields CONSTANT)
    Q_PROPERTY(QStringList fieldLabels READ fieldLabels CONSTANT)
    Q_PROPERTY(QString hint READ hint NOTIFY textsChanged)
    Q_PROPERTY(QObject* recipient READ recipientObject CONSTANT)
    Q_PROPERTY(QObject* values READ valuesObject CONSTANT)
    Q_PROPERTY(QString focusedField READ focusedField NOTIFY focusedFieldChanged)
    Q_PROPERTY(bool canPaste READ canPaste NOTIFY canPasteChanged)
    Q_PROPERTY(bool detectedFromCopy READ detectedFromCopy NOTIFY detectedFromCopyChanged)
    Q_PROPERTY(QStringList recipientSources READ recipientSources NOTIFY detectedFromCopyChanged)

public:
    TemplateFillModel(AppEnvironment& environment, const QString& templateText,
                      QObject* parent = nullptr);
    ~TemplateFillModel() override;

    const QString& templateText() const { return m_template; }
    bool needsRecipient() const { return m_needsRecipient; }
    bool needsGender() const { return m_needsGender; }
    // 420 with the recipient block, else 380.
    int cardWidth() const { return m_needsRecipient ? 420 : 380; }
    QString symbol() const;
    QString title() const;
    // The lowercased custom field names, in order; never a built-in value.
    const QStringList& customFields() const { return m_customFields; }
    // Each field name with every word capitalised, shown as it is.
    QStringList fieldLabels() const;
    QString hint() const;

    RecipientFieldsView& recipient() const { return *m_recipient; }
    RecipientValues& values() const { return *m_values; }
    QObject* recipientObject() const;
    QObject* valuesObject() const;

    const QString& focusedField() const { return m_focusedField; }
    bool detectedFromCopy() const { return m_detectedFromCopy; }
    const QStringList& recipientSources() const { return m_recipientSources; }
    // False while a gender is needed and none is chosen.
    bool canPaste() const;

    // "firma" -> "Firma", "liefer datum" -> "Liefer Datum".
    static QString capitalizedLabel(const QString& name);

    // The card is shown: the recipient is prefilled when the template needs one.
    Q_INVOKABLE void appear();
    // The delayed focus of the shown card: the first custom field, none without one.
    Q_INVOKABLE void focusFirstField();
    // The field that has the keyboard focus (the empty text: none).
    Q_INVOKABLE void setFocusedField(const QString& name);

    // The entered value of a field (an absent one reads as "").
    Q_INVOKABLE QString value(const QString& name) const;
    Q_INVOKABLE void setValue(const QString& name, const QString& text);
    const QMap<QString, QString>& enteredValues() const { return m_enteredValues; }

    // Return in a custom field: the next field, or the paste from the last one.
    Q_INVOKABLE void advance();
    // Renders the template and reports it by `paste`; nothing while a needed gender is missing.
    Q_INVOKABLE void submit();
    Q_INVOKABLE void cancel();

signals:
    void paste(const QString& text);
    void cancelled();
    void focusedFieldChanged();
    void canPasteChanged();
    void detectedFromCopyChanged();
    // The interface language changed: texts built here are read again.
    void textsChanged();

private:
    void prefillRecipient();

    AppEnvironment& m_env;
    QString m_template;
    bool m_needsRecipient = false;
    bool m_needsGender = false;
    QStringList m_customFields;
    // Declared before the view, which refers to them and goes first.
    RecipientValues* m_values = nullptr;
    RecipientFieldsView* m_recipient = nullptr;
    QMap<QString, QString> m_enteredValues;
    QString m_focusedField;
    bool m_detectedFromCopy = false;
    QStringList m_recipientSources;
};
