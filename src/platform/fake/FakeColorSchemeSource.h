#pragma once

#include "ColorSchemeSource.h"

// A desktop appearance the test switches.
class FakeColorSchemeSource : public ColorSchemeSource {
    Q_OBJECT

public:
    explicit FakeColorSchemeSource(ColorScheme scheme = ColorScheme::light,
                                   QObject* parent = nullptr)
        : ColorSchemeSource(parent), m_scheme(scheme) {}

    ColorScheme scheme() const override { return m_scheme; }
    // Reports the change when there is one.
    void setScheme(ColorScheme scheme);

private:
    ColorScheme m_scheme;
};
