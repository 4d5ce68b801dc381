#pragma once

#include <QObject>
#include <optional>

class SettingsStore;

// One of the library window's two pane dividers: the width of the pane left of it, kept in the
// settings ("librarySidebarWidth", "libraryListWidth") and changed by dragging the divider.
//
// A drag measures every step from the width the pane had when the drag began, never from the
// previous step, and keeps the result inside the divider's range; each step is stored at once.
// A stored width outside the range is shown as stored until the next drag brings it in.
//
// Main thread only. The settings are not owned and must outlive the divider.
class LibraryDivider : public QObject {
    Q_OBJECT
    Q_PROPERTY(double width READ width NOTIFY widthChanged)
    Q_PROPERTY(double minimumWidth READ minimumWidth CONSTANT)
    Q_PROPERTY(double maximumWidth READ maximumWidth CONSTANT)
    Q_PROPERTY(bool dragging READ isDragging NOTIFY draggingChanged)

public:
    enum class Pane { sidebar, list };

    struct Range {
        double lower = 0;
        double upper = 0;
    };
    static constexpr Range kSidebarRange{190, 300};
    static constexpr Range kListRange{260, 440};
    // The visible line is 1 pixel; the strip that takes the pointer is this wide.
    static constexpr double kHitWidth = 9;

    // The width a drag step gives: `dragBase` moved by `translation`, kept inside `range`.
    static double draggedWidth(double dragBase, double translation, Range range);
    static Range rangeOf(Pane pane);

    LibraryDivider(SettingsStore& settings, Pane pane, QObject* parent = nullptr);

    double width() const;
    double minimumWidth() const { return m_range.lower; }
    double maximumWidth() const { return m_range.upper; }
    bool isDragging() const { return m_dragBase.has_value(); }

    // A step of a drag: the pointer is `translation` pixels right (negative: left) of where
    // the drag began. The first step of a drag remembers the width it starts from.
    Q_INVOKABLE void dragChanged(double translation);
    // The drag ended; the next one starts from the width then current.
    Q_INVOKABLE void dragEnded();

signals:
    void widthChanged();
    void draggingChanged();

private:
    void store(double width);

    SettingsStore& m_settings;
    Pane m_pane;
    Range m_range;
    std::optional<double> m_dragBase;
};
