#pragma once

#include <QColor>
#include <QHash>
#include <QObject>
#include <QString>
#include <QUrl>

// The one table from the symbol names the panel's views use to the bundled icon files
// (qrc:/tavrin/panel/icons/<file>.svg, drawn in "currentColor"). Views ask for a symbol in a
// colour and get an address of PanelIconProvider.
//
// Main thread only (the invokables); the table itself is constant.
class PanelIcons : public QObject {
    Q_OBJECT

public:
    // The image provider's name: image://panelicons/<file>/<colour>.
    static inline const QString kProviderName = QStringLiteral("panelicons");
    static inline const QString kResourceFolder = QStringLiteral(":/tavrin/panel/icons/");
    // Drawn for a symbol the table does not know (a board's own symbol name, for instance).
    static inline const QString kFallbackSymbol = QStringLiteral("square.grid.2x2");

    explicit PanelIcons(QObject* parent = nullptr);

    // The icon file (without ".svg") of a symbol; empty when the table does not know it.
    static QString fileFor(const QString& symbol);
    // Whether the table knows the symbol.
    static bool hasSymbol(const QString& symbol);
    // Every symbol of the table.
    static QStringList symbols();

    // The address of the symbol drawn in `color`; an unknown symbol gives kFallbackSymbol's.
    Q_INVOKABLE QUrl url(const QString& symbol, const QColor& color) const;

    // Whether the icon theme has an icon for the application with this identifier (its
    // WM_CLASS). Found icons are remembered for the life of the object; a failed lookup is
    // repeated next time.
    Q_INVOKABLE bool hasAppIcon(const QString& identifier);
    // image://panelimages/appicon/<identifier>, or an empty address when there is no icon.
    Q_INVOKABLE QUrl appIconUrl(const QString& identifier);

private:
    QHash<QString, bool> m_knownAppIcons;
};
