#pragma once

#include <QObject>

// Whether the desktop is set to a light or a dark appearance.
enum class ColorScheme { light, dark };

// The desktop's colour scheme now, and a notice when it changes. The panel draws its dark or
// light set of colours by it.
//
// Main thread only; schemeChanged() is emitted there, once per change.
class ColorSchemeSource : public QObject {
    Q_OBJECT

public:
    explicit ColorSchemeSource(QObject* parent = nullptr);
    ~ColorSchemeSource() override;

    virtual ColorScheme scheme() const = 0;
    bool isDark() const { return scheme() == ColorScheme::dark; }

signals:
    void schemeChanged(ColorScheme scheme);
};
