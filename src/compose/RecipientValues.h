#pragma once

#include <SalutationGender.h>
#include <SalutationLanguage.h>

#include <QObject>
#include <QString>
#include <optional>

// The recipient a host fills a template for: gender (none until chosen or detected), salutation
// language, first and last name. The host owns it and outlives every view that edits it; the
// recipient fields and the AI detection write it, the host reads it when it renders.
//
// QML sees the gender and language by their raw values ("male", "german"); the empty text is
// no gender. Main thread only.
class RecipientValues : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString gender READ genderRaw WRITE setGenderRaw NOTIFY changed)
    Q_PROPERTY(QString language READ languageRaw WRITE setLanguageRaw NOTIFY changed)
    Q_PROPERTY(QString firstName READ firstName WRITE setFirstName NOTIFY changed)
    Q_PROPERTY(QString lastName READ lastName WRITE setLastName NOTIFY changed)

public:
    explicit RecipientValues(QObject* parent = nullptr);

    std::optional<SalutationGender> gender() const { return m_gender; }
    SalutationLanguage language() const { return m_language; }
    const QString& firstName() const { return m_firstName; }
    const QString& lastName() const { return m_lastName; }

    void setGender(std::optional<SalutationGender> gender);
    void setLanguage(SalutationLanguage language);
    void setFirstName(const QString& name);
    void setLastName(const QString& name);

    QString genderRaw() const;
    QString languageRaw() const;
    // An unknown raw value changes nothing; "" clears the gender.
    void setGenderRaw(const QString& raw);
    void setLanguageRaw(const QString& raw);

signals:
    // Any of the four changed.
    void changed();

private:
    std::optional<SalutationGender> m_gender;
    SalutationLanguage m_language = SalutationLanguage::german;
    QString m_firstName;
    QString m_lastName;
};
