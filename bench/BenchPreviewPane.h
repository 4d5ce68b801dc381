#pragma once

#include <PreviewPresentation.h>

#include <IconImageProvider.h>
#include <IconTable.h>

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QString>

#include <memory>

// The panel's PreviewPane.qml in a window of the panel's preview size, showing `first`: what
// the preview benchmarks hand presentations to. `pane()` is null when the view did not load;
// `error()` then says why. The texts object stands in for PanelTexts: the pane reads none of
// it for the clips benchmarked.
class BenchPreviewPane {
public:
    explicit BenchPreviewPane(const PreviewPresentation& first)
        : m_component(&m_engine, QUrl(QStringLiteral("qrc:/tavrin/panel/qml/PreviewPane.qml"))) {
        m_engine.addImageProvider(IconTable::kProviderName, new IconImageProvider);
        m_window.resize(420, 520);
        m_object.reset(m_component.createWithInitialProperties(
            {{"presentation", QVariant::fromValue(first)},
             {"icons", QVariant::fromValue(&m_icons)},
             {"texts", QVariant::fromValue(&m_texts)}}));
        m_pane = qobject_cast<QQuickItem*>(m_object.get());
        if (m_pane == nullptr) return;
        m_pane->setParentItem(m_window.contentItem());
        m_pane->setSize(m_window.size());
        m_window.show();
    }

    QQuickItem* pane() const { return m_pane; }
    QByteArray error() const { return m_component.errorString().toUtf8(); }

private:
    QQmlEngine m_engine;
    IconTable m_icons;
    QObject m_texts;
    QQmlComponent m_component;
    QQuickWindow m_window;
    std::unique_ptr<QObject> m_object;
    QQuickItem* m_pane = nullptr;
};
