#pragma once

// The panel's QML views loaded one by one into a plain window over the panel test graph
// (PanelTestSupport.h), with the panel's icons, pictures and texts; QML warnings are collected
// for the test to check. Link tavrin_panel_ui and tavrin_test_support_quick.

#include "PanelTestSupport.h"

#include <QmlWarnings.h>
#include <QuickTestSupport.h>

#include <IconImageProvider.h>
#include <IconTable.h>
#include <PanelImageProvider.h>
#include <OverlayCardTypes.h>
#include <PanelTexts.h>

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSize>

#include <memory>
#include <string>

class PanelViewTest : public PanelTest {
protected:
    explicit PanelViewTest(QSize windowSize) : windowSize(windowSize) {}

    void SetUp() override {
        useBasicControlsStyle();
        PanelTest::SetUp();
        engine = std::make_unique<QQmlEngine>();
        engine->addImageProvider(IconTable::kProviderName, new IconImageProvider);
        engine->addImageProvider(PanelImageProvider::kProviderName,
                                 new PanelImageProvider(*panel));
        texts = std::make_unique<PanelTexts>(*env);
        window = std::make_unique<QQuickWindow>();
        window->resize(windowSize);
        window->show();
    }

    void TearDown() override {
        for (QObject* object : loaded) delete object;
        loaded.clear();
        window.reset();
        engine.reset();
        texts.reset();
        PanelTest::TearDown();
    }

    // Makes qrc:/tavrin/panel/qml/<file> with `properties` and puts it into the window; fails
    // the test when the view does not load. Freed at TearDown.
    QQuickItem* create(const QString& file, const QVariantMap& properties) {
        QQmlComponent component(engine.get(),
                                QUrl(QStringLiteral("qrc:/tavrin/panel/qml/") + file));
        EXPECT_TRUE(component.isReady()) << component.errorString().toStdString();
        QObject* object = component.createWithInitialProperties(properties);
        EXPECT_NE(object, nullptr) << component.errorString().toStdString();
        auto* item = qobject_cast<QQuickItem*>(object);
        if (item == nullptr) {
            delete object;
            return nullptr;
        }
        loaded.append(item);
        item->setParentItem(window->contentItem());
        return item;
    }

    void expectNoWarnings(const std::string& what) {
        const QStringList lines = warnings.take();
        EXPECT_TRUE(lines.isEmpty()) << what << ":\n" << lines.join('\n').toStdString();
    }

    const QSize windowSize;
    QmlWarnings warnings;
    std::unique_ptr<QQmlEngine> engine;
    std::unique_ptr<PanelTexts> texts;
    IconTable icons;
    std::unique_ptr<QQuickWindow> window;
    QList<QObject*> loaded;
};

// A card of the overlay host in an active window: the cards' own QML types registered, and the
// lookups the card tests share.
class PanelCardViewTest : public PanelViewTest {
protected:
    explicit PanelCardViewTest(QSize windowSize) : PanelViewTest(windowSize) {}

    void SetUp() override {
        OverlayCardTypes::registerTypes();
        PanelViewTest::SetUp();
        window->requestActivate();
    }

    void settle(int milliseconds = 30) { runEventLoopFor(milliseconds); }

    // By object name: `item` itself or one of its visual children (a Repeater's items are no
    // QObject children of the card).
    static QQuickItem* find(QQuickItem* item, const QString& name) {
        return item->objectName() == name ? item : findItemNamed(item, name);
    }
    static bool shown(QQuickItem* item) { return item != nullptr && item->isVisible(); }
};
