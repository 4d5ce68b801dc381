#include "HiddenFieldsClipboardGate.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMetaMethod>
#include <QQuickItem>
#include <QQuickWindow>

namespace {

// The slot by which Qt Quick's text fields follow QClipboard::dataChanged.
constexpr const char* kCanPasteSlot = "q_canPasteChanged()";

}  // namespace

HiddenFieldsClipboardGate::HiddenFieldsClipboardGate(QObject* parent) : QObject(parent) {
    if (QClipboard* clipboard = QGuiApplication::clipboard()) {
        connect(clipboard, &QClipboard::dataChanged, this,
                &HiddenFieldsClipboardGate::clipboardChanged);
    }
}

int HiddenFieldsClipboardGate::quietFieldCount() const {
    int count = 0;
    for (const QList<QPointer<QQuickItem>>& fields : m_quiet) {
        for (const QPointer<QQuickItem>& field : fields) {
            count += field.isNull() ? 0 : 1;
        }
    }
    return count;
}

void HiddenFieldsClipboardGate::clipboardChanged() {
    // Runs before the fields made after the gate hear of this change: a field disconnected here
    // is not called for it. A window is walked once per hiding: a walk through a large window's
    // items costs more than the fields' questions it saves, when made on every copy.
    for (QWindow* window : QGuiApplication::allWindows()) {
        auto* quick = qobject_cast<QQuickWindow*>(window);
        if (quick != nullptr && !quick->isVisible() && !m_quiet.contains(quick)) {
            quietFieldsOf(*quick);
        }
    }
}

void HiddenFieldsClipboardGate::quietFieldsOf(QQuickWindow& window) {
    QList<QQuickItem*> fields;
    collectFields(*window.contentItem(), fields);
    QList<QPointer<QQuickItem>>& quiet = m_quiet[&window];
    if (!m_watched.contains(&window)) {
        m_watched.insert(&window);
        connect(&window, &QWindow::visibleChanged, this, [this, &window](bool visible) {
            if (visible) wakeFieldsOf(&window);
        });
        connect(&window, &QObject::destroyed, this, [this, &window] {
            m_quiet.remove(&window);
            m_watched.remove(&window);
        });
    }
    QClipboard* clipboard = QGuiApplication::clipboard();
    for (QQuickItem* field : std::as_const(fields)) {
        if (disconnect(clipboard, &QClipboard::dataChanged, field, nullptr)) {
            quiet.append(field);
        }
    }
}

void HiddenFieldsClipboardGate::wakeFieldsOf(QQuickWindow* window) {
    const QList<QPointer<QQuickItem>> fields = m_quiet.take(window);
    QClipboard* clipboard = QGuiApplication::clipboard();
    const QByteArray slot = QByteArray("1") + kCanPasteSlot;
    for (const QPointer<QQuickItem>& field : fields) {
        if (field.isNull()) continue;
        connect(clipboard, SIGNAL(dataChanged()), field.data(), slot.constData(),
                Qt::UniqueConnection);
        // What the clipboard holds may have changed while the window was hidden.
        QMetaObject::invokeMethod(field.data(), "q_canPasteChanged");
    }
}

void HiddenFieldsClipboardGate::collectFields(QQuickItem& item, QList<QQuickItem*>& fields) {
    if (followsClipboard(item.metaObject())) {
        fields.append(&item);
    }
    const QList<QQuickItem*> children = item.childItems();
    for (QQuickItem* child : children) {
        collectFields(*child, fields);
    }
}

bool HiddenFieldsClipboardGate::followsClipboard(const QMetaObject* type) {
    const auto found = m_fieldTypes.constFind(type);
    if (found != m_fieldTypes.constEnd()) {
        return *found;
    }
    const bool follows = type->indexOfSlot(kCanPasteSlot) >= 0;
    m_fieldTypes.insert(type, follows);
    return follows;
}
