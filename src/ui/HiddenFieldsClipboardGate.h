#pragma once

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>

class QMetaObject;
class QQuickItem;
class QQuickWindow;

// Keeps the text fields of hidden windows from following the clipboard.
//
// Qt Quick's text fields (TextInput, TextEdit and the controls built on them) each answer every
// change of the clipboard by asking it whether it now holds text, to keep `canPaste` current: on
// X11 that is a round trip to the clipboard's owner per field, on the main thread, for every copy
// made anywhere, in windows nobody sees. While a window is hidden, its fields stop listening;
// when it is shown again they listen again and read `canPaste` once.
//
// A window is looked through at the first clipboard change after it was hidden (or made
// hidden), before its fields hear of that change: the gate listens to the clipboard before every
// field made after it. A field made in a window after that listens until the window is shown and
// hidden again. Make the gate before the first window, on the main thread, after the
// application.
class HiddenFieldsClipboardGate : public QObject {
    Q_OBJECT

public:
    explicit HiddenFieldsClipboardGate(QObject* parent = nullptr);

    // The fields that do not listen now, in all windows.
    int quietFieldCount() const;

private:
    void clipboardChanged();
    void quietFieldsOf(QQuickWindow& window);
    void wakeFieldsOf(QQuickWindow* window);
    void collectFields(QQuickItem& item, QList<QQuickItem*>& fields);
    bool followsClipboard(const QMetaObject* type);

    // Per hidden window looked through since it was hidden: its fields made to stop listening.
    QHash<QQuickWindow*, QList<QPointer<QQuickItem>>> m_quiet;
    // The windows whose showing the gate follows.
    QSet<QQuickWindow*> m_watched;
    QHash<const QMetaObject*, bool> m_fieldTypes;
};
