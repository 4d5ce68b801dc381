#pragma once

// The real panel window over the panel test graph (PanelTestSupport.h): a QmlPanelController on
// one fixed 1600 x 1000 screen with the pointer at its centre and the test's clock. Link
// tavrin_panel_ui and tavrin_test_support_quick.

#include "PanelTestSupport.h"

#include <QuickTestSupport.h>

#include <QmlPanelController.h>

#include <QQuickItem>

#include <memory>

class PanelControllerTest : public PanelTest {
protected:
    void SetUp() override {
        useBasicControlsStyle();
        PanelTest::SetUp();
    }
    void TearDown() override {
        controller.reset();
        PanelTest::TearDown();
    }

    // Makes the controller (and its window) anew; `scheme` is the colour scheme it follows, none
    // for the standard one.
    void build(ColorSchemeSource* scheme = nullptr) {
        controller.reset();
        QmlPanelController::Desktop desktop;
        desktop.screens = [] {
            return QList<PanelPlacement::Screen>{{QRect(0, 0, 1600, 1000), QRect(0, 0, 1600, 1000)}};
        };
        desktop.primaryScreen = [] { return 0; };
        desktop.mousePosition = [] { return QPoint(800, 500); };
        desktop.clock = [this] { return now(); };
        desktop.colorScheme = scheme;
        desktop.keyboardModifiers = [this] { return heldModifiers; };
        controller = std::make_unique<QmlPanelController>(*env, windowSystem, scheduler,
                                                          taskRunner, desktop);
        ASSERT_NE(controller->window(), nullptr);
    }

    PanelModel& model() { return controller->model(); }

    // Whether the show's fade-in and grow-in are over. Until then the content is see-through and
    // smaller than the window, so with a compositor the window's rim shows what lies beneath.
    bool hasGrownIn() const {
        const QQuickItem* root = controller->rootItem();
        const auto* backdrop = root->property("backdrop").value<QQuickItem*>();
        const QQuickItem* content = backdrop->parentItem();
        return content->opacity() == 1.0 && content->scale() == 1.0;
    }

    std::unique_ptr<QmlPanelController> controller;
    // What the display server answers when asked for the modifier keys held now.
    Qt::KeyboardModifiers heldModifiers = Qt::NoModifier;
};
