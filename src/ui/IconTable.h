#pragma once

#include <QColor>
#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>

// The one table from the symbol names the views use (menus, chips, toasts, rows) to the
// bundled icon files. A symbol "a.b.c" is the file icons/a-b-c.svg of this folder, drawn in
// "currentColor"; adding a symbol means adding its file, nothing else. Views ask for a symbol
// in a colour and get an address of IconImageProvider.
//
// Every symbol the program hands a view must be in the table (tests/ui/EmittedSymbolsTest):
// name a symbol where that test finds it: in a statement that speaks of a symbol
// (`row.symbol = QStringLiteral("folder")`, QML `symbol: "xmark"`), in a function whose name
// does (`kindSymbol`), or, for dotted names, anywhere.
//
// Main thread only (the invokables); the table itself is constant.
class IconTable : public QObject {
    Q_OBJECT

public:
    // The image provider's name: image://icons/<file>/<AARRGGBB> and image://icons/_app/<id>
    // (no file name begins with "_").
    static inline const QString kProviderName = QStringLiteral("icons");
    static inline const QString kResourceFolder = QStringLiteral(":/tavrin/icons/");
    // Drawn for a symbol the table does not know (a board's own symbol name, for instance).
    static inline const QString kFallbackSymbol = QStringLiteral("square.grid.2x2");

    explicit IconTable(QObject* parent = nullptr);

    // The icon file (without ".svg") of a symbol; empty when the table does not know it.
    static QString fileFor(const QString& symbol);
    // Whether the table knows the symbol.
    static bool hasSymbol(const QString& symbol);
    // Every symbol of the table, sorted.
    static QStringList symbols();

    // The address of the symbol drawn in `color`; an unknown symbol gives kFallbackSymbol's.
    Q_INVOKABLE QUrl url(const QString& symbol, const QColor& color) const;

    // Whether the icon theme has an icon for the application with this identifier (its
    // WM_CLASS). Found icons are remembered for the life of the object; a failed lookup is
    // repeated next time.
    Q_INVOKABLE bool hasAppIcon(const QString& identifier);
    // image://icons/_app/<identifier>, or an empty address when there is no icon.
    Q_INVOKABLE QUrl appIconUrl(const QString& identifier);

private:
    QHash<QString, bool> m_knownAppIcons;
};
