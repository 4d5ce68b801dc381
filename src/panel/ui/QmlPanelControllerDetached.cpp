// The detached overlay windows of the floating panel (QmlPanelController).
#include "QmlPanelController.h"

#include "PanelTexts.h"

#include <DetachedOverlayPanel.h>
#include <AppEnvironment.h>
#include <FloatingPanel.h>

#include <IconTable.h>

#include <AIDraftModel.h>
#include <PanelAITaskClosures.h>
#include <PanelModel.h>
#include <PanelOverlay.h>

#include <ReplyComposerModel.h>

#include <AIError.h>
#include <TextPieceStream.h>

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <cstdio>

namespace {

// Puts the model's detached overlay into a window of its own: syncDetachedOverlay picks a card and
// its properties, createDetachedCard makes the item, and presentDetached puts it in a root item
// and a window that replaces the open one. The card answers through signals or closures that ask
// the model to paste or close. The window, root and card members are set together and cleared
// together, and the slots compare their sender with them, because a replaced card lives on until
// the event loop deletes it.
void writeErrors(const QQmlComponent& component) {
    for (const QQmlError& error : component.errors()) {
        std::fprintf(stderr, "Tavrin: %s\n", error.toString().toUtf8().constData());
    }
}

}  // namespace

// Does not compare the overlay with the open card: a call for an unchanged overlay makes a new
// card and window, and what was typed in the old one is lost.
void QmlPanelController::syncDetachedOverlay() {
    const std::optional<PanelOverlay>& overlay = m_model->overlay();
    if (!overlay || !overlay->isDetached() || !m_engine) {
        closeOverlayPanel(true);
        return;
    }
    const QVariantMap arguments = m_model->overlayArguments();
    QVariantMap properties{
        {QStringLiteral("texts"), QVariant::fromValue(m_texts)},
        {QStringLiteral("icons"), QVariant::fromValue(m_icons)},
        {QStringLiteral("fontSize"), displayFontSize()},
    };
    QUrl url = kStandInCardUrl;
    bool resizable = true;
    // These own the models until a card exists, so the early return after a failed
    // createDetachedCard deletes them.
    std::unique_ptr<AIDraftModel> draft;
    std::unique_ptr<ReplyComposerModel> reply;
    if (overlay->as<PanelOverlay::EditBeforePaste>() || overlay->as<PanelOverlay::Draft>()) {
        url = kPasteEditCardUrl;
        resizable = false;
        properties.insert(QStringLiteral("text"), arguments.value(QStringLiteral("text")).toString());
    } else if (overlay->as<PanelOverlay::AITask>()) {
        url = kAIDraftCardUrl;
        draft = PanelAITaskClosures::makeCard(
            *m_env, m_scheduler, arguments.value(QStringLiteral("title")).toString(),
            arguments.value(QStringLiteral("task")).toString(),
            arguments.value(QStringLiteral("sourceText")).toString(),
            [this, alive = std::weak_ptr<bool>(m_alive)](const QString& text) {
                // The weak reference does not keep m_alive going; once that has expired with the
                // controller, a late call leaves `this` untouched.
                if (!alive.expired()) m_model->closeAndPasteText(text);
            },
            [this, alive = std::weak_ptr<bool>(m_alive)] {
                if (!alive.expired()) m_model->closeOverlay();
            });
        properties.insert(QStringLiteral("model"), QVariant::fromValue<QObject*>(draft.get()));
    } else {
        url = kReplyComposerCardUrl;
        reply = makeReplyComposer(arguments.value(QStringLiteral("sourceText")).toString());
        properties.insert(QStringLiteral("model"), QVariant::fromValue<QObject*>(reply.get()));
    }
    QQuickItem* card = createDetachedCard(url, properties);
    if (card == nullptr) {
        closeOverlayPanel(true);
        return;
    }
    if (reply) {
        // The rules live as long as their card.
        reply.release()->setParent(card);
    }
    QPointer<AIDraftModel> shownDraft;
    if (draft) {
        // The draft card's model pastes and closes through the host's closures and goes with
        // the card.
        shownDraft = draft.release();
        shownDraft->setParent(card);
    } else {
        // The signals are declared in QML, so there is no C++ member to point to and they are
        // connected by name.
        connect(card, SIGNAL(paste(QString)), this, SLOT(detachedCardPasted(QString)));
        connect(card, SIGNAL(cancel()), this, SLOT(detachedCardCancelled()));
    }
    presentDetached(
        card, resizable,
        [this, alive = std::weak_ptr<bool>(m_alive)] {
            if (!alive.expired()) m_model->closeOverlay();
        },
        resizable ? kResizableOverlaySize : kFixedOverlaySize);

    // Null when presentDetached could not load the window's root: the card was deleted with the
    // window there, and the draft with the card. The draft begins only after its window is shown.
    if (shownDraft) {
        shownDraft->begin();
    }
}

// Creates the card in two steps so that its properties are set before it is completed. The card
// returned has no parent yet, so the caller must take it over.
QQuickItem* QmlPanelController::createDetachedCard(const QUrl& url, const QVariantMap& properties) {
    QQmlComponent component(m_engine.get(), url);
    if (!component.isReady()) {
        writeErrors(component);
        return nullptr;
    }
    QObject* object = component.beginCreate(m_engine->rootContext());
    auto* card = qobject_cast<QQuickItem*>(object);
    if (card == nullptr) {
        writeErrors(component);
        delete object;
        return nullptr;
    }
    // Each card takes what it declares.
    QVariantMap declared;
    for (auto it = properties.cbegin(); it != properties.cend(); ++it) {
        // A name the card does not declare gives index -1 and is left out, so one property map can
        // serve cards that declare different subsets of it.
        if (card->metaObject()->indexOfProperty(it.key().toUtf8().constData()) >= 0) {
            declared.insert(it.key(), it.value());
        }
    }
    component.setInitialProperties(card, declared);
    component.completeCreate();
    // Errors at this point are only written out; the card is still returned and shown.
    if (!component.errors().isEmpty()) {
        writeErrors(component);
    }
    // Keeps the QML engine's garbage collector from deleting the card, whose lifetime its C++
    // parent decides.
    QQmlEngine::setObjectOwnership(card, QQmlEngine::CppOwnership);
    return card;
}

void QmlPanelController::presentDetached(QQuickItem* card, bool resizable,
                                         std::function<void()> onEscape, QSize size) {
    // No refocus here, since the new window asks for the keyboard itself below. The old window
    // goes first, so a failure further down leaves none open.
    closeOverlayPanel(false);
    if (card == nullptr || !m_engine) {
        delete card;
        return;
    }
    auto window = std::make_unique<DetachedOverlayPanel>();
    window->setFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    window->setColor(Qt::transparent);
    window->setTitle(QStringLiteral("Tavrin"));
    window->resize(size);
    if (resizable) {
        window->setMinimumSize(kResizableOverlayMinimum);
    } else {
        window->setMinimumSize(size);
        window->setMaximumSize(size);
    }
    // From here the window owns the card, and the early return below deletes both.
    card->setParent(window.get());

    QQmlComponent component(m_engine.get(), kOverlayWindowRootUrl);
    QObject* object = component.isReady() ? component.beginCreate(m_engine->rootContext()) : nullptr;
    auto* root = qobject_cast<QQuickItem*>(object);
    if (root == nullptr) {
        writeErrors(component);
        delete object;
        return;
    }
    component.setInitialProperties(root, {{QStringLiteral("stretches"), resizable},
                                          {QStringLiteral("compositing"), isCompositing()}});
    root->setParentItem(window->contentItem());
    component.completeCreate();
    root->setParent(window.get());
    QQmlEngine::setObjectOwnership(root, QQmlEngine::CppOwnership);

    // Must be set before the card is handed to the root: the size report comes during that call,
    // and overlaySizeReported ignores it unless the window exists and the sender is m_overlayRoot.
    m_overlayWindow = std::move(window);
    m_overlayRoot = root;
    m_overlayCard = card;
    m_overlayPlaced = false;
    if (!resizable) {
        connect(root, SIGNAL(sizeReported(double, double)), this,
                SLOT(overlaySizeReported(double, double)));
    }
    // The fixed window is placed by the first size report, which comes now.
    root->setProperty("card", QVariant::fromValue(card));
    if (resizable) {
        positionOverlayPanel(*m_overlayWindow);
    }
    m_overlayWindow->onEscape = std::move(onEscape);
    m_overlayWindow->show();
    m_overlayWindow->requestActivate();
}

void QmlPanelController::overlaySizeReported(double width, double height) {
    if (!m_overlayWindow || sender() != m_overlayRoot.data()) {
        return;
    }
    // Rounded to whole pixels: 479.6 by 312.4 becomes 480 by 312, while a height of 0.4 becomes 0
    // and the report is ignored.
    const int w = qRound(width);
    const int h = qRound(height);
    if (w <= 0 || h <= 0) {
        return;
    }
    const QSize size(w, h);
    // Equal limits keep the user from resizing the window. They move before the resize, as the
    // limits of the previous size would stand against the new one.
    m_overlayWindow->setMinimumSize(size);
    m_overlayWindow->setMaximumSize(size);
    if (!m_overlayPlaced) {
        m_overlayPlaced = true;
        // Resized before it is placed, because positionOverlayPanel centres by the window's
        // current size.
        m_overlayWindow->resize(size);
        positionOverlayPanel(*m_overlayWindow);
    } else {
        // The top edge stays where it is; the window grows or shrinks downwards.
        const QRect frame = m_overlayWindow->geometry();
        // With the window at (700, 300), a report going from 480x360 to 480x420 keeps that corner
        // and moves the bottom edge down by 60.
        m_overlayWindow->setGeometry(QRect(frame.topLeft(), size));
    }
}

void QmlPanelController::positionOverlayPanel(QWindow& window) {
    // Without any screen the panel's own frame is the area.
    const QRect area = screens().isEmpty() && m_window ? m_window->geometry()
                                                       : availableAreaOfPanel();
    const QRect anchor = m_window ? m_window->geometry() : area;
    window.setPosition(PanelPlacement::centredWithin(anchor, window.size(), area));
}

void QmlPanelController::closeOverlayPanel(bool refocus) {
    m_detachedRun.reset();
    if (m_overlayWindow) {
        // Deleted later: the close may come from a signal of the window's own card.
        DetachedOverlayPanel* window = m_overlayWindow.release();
        // The hidden window exists until the event loop deletes it; without a handler, an Escape
        // still reaching it cannot close the overlay that came next.
        window->onEscape = nullptr;
        window->hide();
        // Drops the entries whose windows are already deleted, so the list does not grow with
        // every overlay opened.
        m_closingOverlayWindows.removeIf(
            [](const QPointer<DetachedOverlayPanel>& gone) { return gone.isNull(); });
        m_closingOverlayWindows.append(window);
        window->deleteLater();
        m_overlayRoot = nullptr;
        m_overlayCard = nullptr;
    }
    // Also runs when no detached window was open; a hidden panel is not activated.
    if (refocus && m_isVisible && m_window) {
        m_window->requestActivate();
    }
}

void QmlPanelController::detachedCardPasted(const QString& text) {
    if (sender() == m_overlayCard.data()) {
        m_model->closeAndPasteText(text);
    }
}

void QmlPanelController::detachedCardCancelled() {
    if (sender() == m_overlayCard.data()) {
        m_model->closeOverlay();
    }
}
