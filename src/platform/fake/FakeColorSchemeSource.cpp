/*
 * Stores the scheme before emitting, so slots that read scheme() see the new one.
 */
#include "FakeColorSchemeSource.h"

void FakeColorSchemeSource::setScheme(ColorScheme scheme) {
    if (scheme == m_scheme) {
        return;
    }
    m_scheme = scheme;
    emit schemeChanged(scheme);
}
