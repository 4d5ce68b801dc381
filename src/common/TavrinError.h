#pragma once

#include <QString>
#include <QByteArray>
#include <exception>

// Base of every error the program throws. `description()` is the user-facing text, already
// looked up in the interface language; views show it as it stands.
class TavrinError : public std::exception {
public:
    explicit TavrinError(QString description);
    ~TavrinError() override;

    const QString& description() const noexcept { return m_description; }
    const char* what() const noexcept override { return m_utf8.constData(); }

private:
    QString m_description;
    QByteArray m_utf8;
};
