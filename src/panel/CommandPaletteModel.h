#pragma once

#include <PaletteAction.h>

#include <QObject>
#include <QString>
#include <QVariantList>
#include <functional>
#include <optional>
#include <vector>

class SettingsStore;

// The command palette card's state and rules, without any view: the filter, the rows shown for
// it, the highlighted row, the open submenu, the keys and performing a row. The card
// (CommandPaletteOverlay.qml) only draws `rows` and passes its keys and clicks here.
//
// Rows shown (`visibleActions`), with q = the filter trimmed of white space other than line
// breaks, lowercased:
//   - a submenu open: the back row "Zurück", then the submenu's children (only those matching
//     q when q is not empty); the back row stays first whatever is typed;
//   - q not empty: every top-level row but "ai-translate-recent", a parent replaced by its
//     children (one level), that matches;
//   - q empty: the frequent section (at most three rows by their use counts), then the
//     top-level rows as given.
// A row matches when its lowercased title contains q or its keywords (as stored) contain q.
//
// Keys: Down and Up move the highlight and stop at the ends (no wrap); Return performs the
// highlighted row; Backspace leaves an open submenu only while the filter is exactly empty
// (else it is the search field's, which deletes a character). Escape is the panel's.
//
// Performing: an index outside the rows does nothing; the back row leaves the submenu; a
// parent opens its submenu (filter emptied, first row highlighted) and counts no use; any
// other row first counts a use under its key in the settings, then runs, and its answer
// (none included) goes to the result handler.
//
// Main thread only. The settings must outlive the model.
class CommandPaletteModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString filter READ filter WRITE setFilter NOTIFY filterChanged)
    Q_PROPERTY(int selectedIndex READ selectedIndex WRITE setSelectedIndex NOTIFY
                   selectedIndexChanged)
    // The visible rows as maps {id, title, symbol, hasChildren (bool), isBack (bool)}.
    Q_PROPERTY(QVariantList rows READ rowsValue NOTIFY rowsChanged)
    // How many of the rows are the frequent section (0 while filtering or in a submenu).
    Q_PROPERTY(int frequentCount READ frequentCount NOTIFY rowsChanged)
    Q_PROPERTY(bool inSubmenu READ inSubmenu NOTIFY rowsChanged)
    // The search field's placeholder: the open submenu's title without " …", else
    // "Aktion suchen …".
    Q_PROPERTY(QString placeholder READ placeholder NOTIFY rowsChanged)

public:
    using ResultHandler = std::function<void(std::optional<PaletteAction::Result>)>;

    static inline const QString kBackID = QStringLiteral("__back");

    explicit CommandPaletteModel(SettingsStore& settings, QObject* parent = nullptr);

    // The top-level rows, in the host's order. A later list (the host rebuilt it while the
    // card is open) keeps the filter and an open submenu that is still offered under the
    // same id; a submenu no longer offered is left.
    void setActions(std::vector<PaletteAction> actions);
    const std::vector<PaletteAction>& actions() const { return m_actions; }
    void setResultHandler(ResultHandler handler) { m_onResult = std::move(handler); }

    QString filter() const { return m_filter; }
    // A changed filter highlights the first row.
    void setFilter(const QString& filter);
    int selectedIndex() const { return m_selectedIndex; }
    void setSelectedIndex(int index);
    // The open submenu's parent, if any.
    const std::optional<PaletteAction>& pushed() const { return m_pushed; }
    bool inSubmenu() const { return m_pushed.has_value(); }

    const std::vector<PaletteAction>& visibleActions() const { return m_visible; }
    bool matchesFilter(const PaletteAction& action) const;
    int frequentCount() const { return m_frequentCount; }
    QString placeholder() const;

    // A key press on the search field (Qt::Key); true when the palette took it.
    Q_INVOKABLE bool handleKey(int key);
    Q_INVOKABLE void performAt(int index);
    Q_INVOKABLE void leaveSubmenu();

    QVariantList rowsValue() const;

    // The back row of an open submenu.
    static PaletteAction backAction();

signals:
    void filterChanged();
    void selectedIndexChanged();
    void rowsChanged();

private:
    QString query() const;
    void refresh();

    SettingsStore& m_settings;
    std::vector<PaletteAction> m_actions;
    ResultHandler m_onResult;
    QString m_filter;
    int m_selectedIndex = 0;
    std::optional<PaletteAction> m_pushed;
    std::vector<PaletteAction> m_visible;
    int m_frequentCount = 0;
};
