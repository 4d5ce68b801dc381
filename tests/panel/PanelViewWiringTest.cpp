// The panel's view wiring: the held Ctrl (Ctrl plays Command's part) followed from the window's
// key events without taking any, the colour scheme choosing the backdrop's tint and the colour
// set, the taps on board and suggestion chips, and what the detached task card is handed.
#include "PanelControllerTestSupport.h"

#include <QmlWarnings.h>
#include <QuickTestSupport.h>

#include <QmlPanelController.h>

#include <FakeColorSchemeSource.h>
#include <FloatingPanel.h>

#include <AIError.h>
#include <PanelAITaskClosures.h>
#include <PanelChipBar.h>
#include <Prompts.h>
#include <TextPieceStream.h>

#include <QKeyEvent>
#include <QQuickItem>
#include <QSignalSpy>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <functional>

namespace {

// Counts the Ctrl and Shift key events that reach an item.
class KeyRecorder : public QObject {
public:
    QList<int> seen;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            seen.append(event->type() == QEvent::KeyPress ? key : -key);
        }
        return QObject::eventFilter(watched, event);
    }
};

class PanelViewWiringTest : public PanelControllerTest {
protected:
    static void settle() {
        for (int i = 0; i < 5; ++i) {
            QCoreApplication::processEvents();
            QTest::qWait(5);
        }
    }
    QQuickItem* backdrop() { return controller->rootItem()->property("backdrop").value<QQuickItem*>(); }
    QQuickItem* searchField() {
        auto* header = controller->rootItem()->property("header").value<QQuickItem*>();
        return header ? header->property("searchField").value<QQuickItem*>() : nullptr;
    }
    void send(QEvent::Type type, int key, Qt::KeyboardModifiers modifiers) {
        QKeyEvent event(type, key, modifiers);
        QCoreApplication::sendEvent(controller->window(), &event);
    }
    // The first visible item under the root whose `property` equals `value`.
    static QQuickItem* find(QQuickItem* root, const char* property, const QVariant& value) {
        std::function<QQuickItem*(QQuickItem*)> walk = [&](QQuickItem* item) -> QQuickItem* {
            if (item->isVisible() && item->property(property) == value) return item;
            for (QQuickItem* child : item->childItems()) {
                if (QQuickItem* found = walk(child)) return found;
            }
            return nullptr;
        };
        return walk(root);
    }
    void click(QQuickItem* item) {
        const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
        QTest::mouseClick(controller->window(), Qt::LeftButton, {}, centre.toPoint());
    }

    QmlWarnings warnings;
};

TEST_F(PanelViewWiringTest, CtrlIsFollowedAtOnceAndNeverTaken) {
    build();
    controller->showPanel();
    settle();
    QQuickItem* field = searchField();
    ASSERT_NE(field, nullptr);
    ASSERT_TRUE(field->hasActiveFocus());
    KeyRecorder recorder;
    field->installEventFilter(&recorder);
    QSignalSpy changes(&model(), &PanelModel::commandHeldChanged);

    // Ctrl alone: held on the press, let go on the release.
    send(QEvent::KeyPress, Qt::Key_Control, Qt::ControlModifier);
    EXPECT_TRUE(model().commandHeld());
    EXPECT_EQ(changes.size(), 1);
    // Shift while Ctrl is held: still held, nothing written.
    send(QEvent::KeyPress, Qt::Key_Shift, Qt::ControlModifier | Qt::ShiftModifier);
    send(QEvent::KeyRelease, Qt::Key_Shift, Qt::ControlModifier);
    EXPECT_TRUE(model().commandHeld());
    EXPECT_EQ(changes.size(), 1);
    send(QEvent::KeyRelease, Qt::Key_Control, Qt::NoModifier);
    EXPECT_FALSE(model().commandHeld());
    EXPECT_EQ(changes.size(), 2);
    // Shift alone holds nothing.
    send(QEvent::KeyPress, Qt::Key_Shift, Qt::ShiftModifier);
    send(QEvent::KeyRelease, Qt::Key_Shift, Qt::NoModifier);
    EXPECT_FALSE(model().commandHeld());
    EXPECT_EQ(changes.size(), 2);

    // Every one of those events went on to the search field.
    EXPECT_EQ(recorder.seen, QList<int>({Qt::Key_Control, Qt::Key_Shift, -Qt::Key_Shift,
                                         -Qt::Key_Control, Qt::Key_Shift, -Qt::Key_Shift}));
    field->removeEventFilter(&recorder);
    EXPECT_TRUE(warnings.take().isEmpty());
}

TEST_F(PanelViewWiringTest, TwoShowsLeaveOneCtrlWatcher) {
    build();
    controller->showPanel();
    controller->showPanel();
    controller->hidePanel();
    controller->showPanel();
    settle();
    // A listener that lets go of Ctrl at once sees it taken once per press: a second watcher
    // would take it again.
    int taken = 0;
    QObject::connect(&model(), &PanelModel::commandHeldChanged, &model(), [&] {
        if (model().commandHeld()) {
            ++taken;
            model().setCommandHeld(false);
        }
    });
    send(QEvent::KeyPress, Qt::Key_Control, Qt::ControlModifier);
    EXPECT_EQ(taken, 1);
    EXPECT_FALSE(model().commandHeld());
}

// A held Backspace on an empty search deletes the selected row once: its repeats reach neither
// the window's Delete watcher nor the search field's own handler as new presses.
TEST_F(PanelViewWiringTest, AHeldBackspaceDeletesOnce) {
    for (int i = 0; i < 4; ++i) storeText(QStringLiteral("Notiz %1").arg(i));
    build();
    controller->showPanel();
    settle();
    ASSERT_NE(searchField(), nullptr);
    ASSERT_TRUE(searchField()->hasActiveFocus());
    ASSERT_EQ(model().items().size(), 4);
    const auto press = [&](bool autoRepeat) {
        QKeyEvent event(QEvent::KeyPress, Qt::Key_Backspace, Qt::NoModifier, QString(),
                        autoRepeat);
        QCoreApplication::sendEvent(controller->window(), &event);
        settle();
    };
    press(false);
    EXPECT_EQ(model().items().size(), 3);
    for (int i = 0; i < 3; ++i) press(true);
    EXPECT_EQ(model().items().size(), 3) << "the key's repeats deleted more rows";
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Backspace, Qt::NoModifier);
    QCoreApplication::sendEvent(controller->window(), &release);
    press(false);
    EXPECT_EQ(model().items().size(), 2) << "a new press deletes again";
    EXPECT_TRUE(warnings.take().isEmpty());
}

// The X server repeats a held key as a release and a press with one timestamp, and Qt marks the
// pair as a repeat only when the press had already arrived as it handled the release: on a real
// desktop some pairs come unmarked, and each of those deleted one more row.
TEST_F(PanelViewWiringTest, AHeldBackspaceDeletesOnceWhenQtMissesARepeat) {
    for (int i = 0; i < 4; ++i) storeText(QStringLiteral("Notiz %1").arg(i));
    build();
    controller->showPanel();
    settle();
    ASSERT_EQ(model().items().size(), 4);
    const auto send = [&](QEvent::Type type, quint64 timestamp) {
        QKeyEvent event(type, Qt::Key_Backspace, Qt::NoModifier);
        event.setTimestamp(timestamp);
        QCoreApplication::sendEvent(controller->window(), &event);
        settle();
    };
    send(QEvent::KeyPress, 1000);
    ASSERT_EQ(model().items().size(), 3);
    for (quint64 at = 1500; at < 1700; at += 40) {
        send(QEvent::KeyRelease, at);
        send(QEvent::KeyPress, at);
    }
    EXPECT_EQ(model().items().size(), 3) << "an unmarked repeat deleted more rows";
    send(QEvent::KeyRelease, 1720);
    send(QEvent::KeyPress, 1900);
    EXPECT_EQ(model().items().size(), 2) << "a new press deletes again";
    EXPECT_TRUE(warnings.take().isEmpty());
}

// Ctrl+Return pastes and keeps the panel open; the target window has the keyboard meanwhile, so
// a Ctrl let go then sends the panel no release. The panel asks for the held keys after the paste
// and when it has the keyboard again, and the footer leaves its Ctrl mode.
TEST_F(PanelViewWiringTest, TheHeldCtrlIsReadAgainAfterAKeepOpenPasteAndOnFocusBack) {
    storeText(QStringLiteral("eins"));
    storeText(QStringLiteral("zwei"));
    syntheticInput.setTrusted(true);
    windowSystem.setFrontmostWindow(WindowSystem::WindowHandle{42});  // the user's window
    build();
    controller->showPanel();
    settle();
    ASSERT_TRUE(controller->window()->isActive());
    const auto keepOpenPaste = [&](bool letGoBeforeItIsDone) {
        heldModifiers = Qt::ControlModifier;
        send(QEvent::KeyPress, Qt::Key_Control, Qt::ControlModifier);
        ASSERT_TRUE(model().commandHeld());
        const int before = syntheticInput.pasteKeystrokeCount();
        // The fake paste is done within the key press.
        if (letGoBeforeItIsDone) heldModifiers = Qt::NoModifier;
        send(QEvent::KeyPress, Qt::Key_Return, Qt::ControlModifier);
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                scheduler.advance(std::chrono::milliseconds(10));
                return syntheticInput.pasteKeystrokeCount() > before;
            },
            5'000))
            << "no paste";
    };

    // Ctrl let go before the paste was done.
    keepOpenPaste(true);
    scheduler.advance(std::chrono::milliseconds(QmlPanelController::kKeepOpenRefocusMilliseconds));
    settle();
    EXPECT_TRUE(controller->isPanelVisible());
    EXPECT_FALSE(model().commandHeld()) << "after the paste";

    // Ctrl held through the paste, let go while another window has the keyboard.
    keepOpenPaste(false);
    QWindow other;
    other.resize(100, 100);
    other.show();
    other.requestActivate();
    ASSERT_TRUE(QTest::qWaitFor([&] { return other.isActive(); }, 5'000));
    EXPECT_TRUE(model().commandHeld()) << "Ctrl is still down";
    heldModifiers = Qt::NoModifier;
    scheduler.advance(std::chrono::milliseconds(QmlPanelController::kKeepOpenRefocusMilliseconds));
    ASSERT_TRUE(QTest::qWaitFor([&] { return controller->window()->isActive(); }, 5'000));
    EXPECT_TRUE(controller->isPanelVisible());
    EXPECT_FALSE(model().commandHeld()) << "after the panel had the keyboard again";
    EXPECT_TRUE(warnings.take().isEmpty());
}

TEST_F(PanelViewWiringTest, TheColourSchemeChoosesTheBackdropTintAndTheColours) {
    FakeColorSchemeSource scheme(ColorScheme::light);
    build(&scheme);
    controller->showPanel();
    settle();
    QQuickItem* background = backdrop();
    ASSERT_NE(background, nullptr);
    auto* tint = background->property("tint").value<QQuickItem*>();
    ASSERT_NE(tint, nullptr);
    EXPECT_EQ(controller->colorSchemeName(), QStringLiteral("light"));
    EXPECT_DOUBLE_EQ(controller->backdropTintOpacity(), 0.05);
    EXPECT_DOUBLE_EQ(tint->opacity(), 0.05);
    EXPECT_EQ(background->property("color").value<QColor>(), QColor("#F4F4F6"));

    QSignalSpy changes(controller.get(), &QmlPanelController::colorSchemeChanged);
    scheme.setScheme(ColorScheme::dark);
    EXPECT_EQ(changes.size(), 1);
    EXPECT_EQ(controller->colorSchemeName(), QStringLiteral("dark"));
    EXPECT_DOUBLE_EQ(controller->backdropTintOpacity(), 0.34);
    EXPECT_DOUBLE_EQ(tint->opacity(), 0.34);
    EXPECT_EQ(background->property("color").value<QColor>(), QColor("#3A3A3E"));
    EXPECT_NE(searchField()->property("color").value<QColor>(), QColor("#1D1D1F"))
        << "the text follows the dark set";

    scheme.setScheme(ColorScheme::light);
    EXPECT_DOUBLE_EQ(tint->opacity(), 0.05);
    EXPECT_TRUE(warnings.take().isEmpty());
}

// The contrast ratio of two colours, the upper one composited over `under` first.
double contrast(QColor upper, QColor lower, QColor under) {
    const auto over = [](QColor top, QColor base) {
        const double a = top.alphaF();
        return QColor::fromRgbF(float(top.redF() * a + base.redF() * (1 - a)),
                                float(top.greenF() * a + base.greenF() * (1 - a)),
                                float(top.blueF() * a + base.blueF() * (1 - a)));
    };
    const auto luminance = [](QColor c) {
        const auto channel = [](double v) {
            return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) +
               0.0722 * channel(c.blueF());
    };
    const QColor base = over(lower, under);
    const double a = luminance(over(upper, base));
    const double b = luminance(base);
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

// Every entry of a row's menu reads in both colour sets, whether it opens a submenu or not and
// whether the pointer is on it or not.
TEST_F(PanelViewWiringTest, RowMenuEntriesReadInBothColourSets) {
    const ClipItem clip = storeText(QStringLiteral("eins"));
    FakeColorSchemeSource scheme(ColorScheme::light);
    build(&scheme);
    controller->showPanel();
    settle();
    auto* list = controller->rootItem()->property("itemList").value<QQuickItem*>();
    ASSERT_NE(list, nullptr);
    for (const ColorScheme kind : {ColorScheme::light, ColorScheme::dark}) {
        scheme.setScheme(kind);
        const char* set = kind == ColorScheme::dark ? "dark" : "light";
        QMetaObject::invokeMethod(list, "openRowMenu", Q_ARG(QVariant, h(clip)));
        settle();
        auto* menu = list->property("rowMenu").value<QObject*>();
        ASSERT_NE(menu, nullptr);
        auto* menuBackground = menu->property("background").value<QQuickItem*>();
        ASSERT_NE(menuBackground, nullptr);
        const QColor under = menuBackground->property("color").value<QColor>();
        int submenus = 0;
        for (int i = 0; i < menu->property("count").toInt(); ++i) {
            QQuickItem* entry = nullptr;
            QMetaObject::invokeMethod(menu, "itemAt", Q_RETURN_ARG(QQuickItem*, entry),
                                      Q_ARG(int, i));
            if (entry == nullptr || entry->property("text").toString().isEmpty() ||
                !entry->property("enabled").toBool()) {
                continue;
            }
            submenus += entry->property("subMenu").value<QObject*>() != nullptr ? 1 : 0;
            const QString text = entry->property("text").toString();
            auto* label = entry->property("contentItem").value<QQuickItem*>();
            auto* background = entry->property("background").value<QQuickItem*>();
            ASSERT_NE(label, nullptr);
            for (const bool highlighted : {false, true}) {
                entry->setProperty("highlighted", highlighted);
                const QColor ink = label->property("color").value<QColor>();
                const QColor fill = background != nullptr
                                        ? background->property("color").value<QColor>()
                                        : QColor(Qt::transparent);
                EXPECT_GE(contrast(ink, fill, under), 3.0)
                    << set << ", \"" << text.toStdString() << "\""
                    << (highlighted ? " under the pointer" : "") << ": "
                    << ink.name(QColor::HexArgb).toStdString() << " on "
                    << fill.name(QColor::HexArgb).toStdString() << " over "
                    << under.name(QColor::HexArgb).toStdString();
            }
            entry->setProperty("highlighted", false);
        }
        EXPECT_GE(submenus, 1) << set << ": the menu has entries that open a submenu";
        QMetaObject::invokeMethod(menu, "close");
        settle();
    }
    EXPECT_TRUE(warnings.take().isEmpty());
}

TEST_F(PanelViewWiringTest, WithoutASchemeSourceThePanelIsLight) {
    build();
    EXPECT_EQ(controller->colorSchemeName(), QStringLiteral("light"));
    EXPECT_DOUBLE_EQ(backdrop()->property("tintOpacity").toDouble(), 0.05);
}

TEST_F(PanelViewWiringTest, ABoardChipTapShowsItsBoardOneWithoutAnIdNothing) {
    const Board board = makeBoard(QStringLiteral("Angebote"));
    storeText(QStringLiteral("eins"));
    build();
    controller->showPanel();
    settle();
    controller->model().chipBar()->selectBoard(-1);
    EXPECT_EQ(model().section(), PanelSection::history());
    QQuickItem* chip = find(controller->rootItem(), "boardId", QVariant::fromValue(*board.id));
    ASSERT_NE(chip, nullptr);
    QTest::qWait(300);  // the content's fade-in and scale-in are over
    click(chip);
    EXPECT_EQ(model().section(), PanelSection::board(*board.id));
}

TEST_F(PanelViewWiringTest, ASuggestionTapRebuildsTheListWithTheFirstRowSelected) {
    storeText(QStringLiteral("zwei"), std::nullopt, now().addSecs(-60));
    const ClipItem newest = storeText(QStringLiteral("eins"));
    build();
    controller->showPanel();
    model().setQuery(QStringLiteral("woche"));
    settle();
    QQuickItem* chip = find(controller->rootItem(), "text", QStringLiteral("Letzte 7 Tage"));
    ASSERT_NE(chip, nullptr);
    click(chip);
    EXPECT_EQ(model().filters().date, DateFilter::week);
    ASSERT_FALSE(model().items().isEmpty());
    EXPECT_EQ(model().selectedID(), h(newest));
}

TEST_F(PanelViewWiringTest, TheTaskCardsPromptsAndItsRun) {
    const PanelAITaskClosures closures = PanelAITaskClosures::forTask(
        env->aiService(), QStringLiteral("Kürze den Text."), QStringLiteral("Ein langer Text."));
    EXPECT_EQ(closures.firstPrompt(),
              Prompts::userPrompt(QStringLiteral("Kürze den Text."), QStringLiteral("Ein langer Text."), {}));
    EXPECT_EQ(closures.revisionPrompt(QStringLiteral("Entwurf"), QStringLiteral("förmlicher")),
              QStringLiteral("Hier ist mein bisheriger Entwurf:\n---\nEntwurf\n---\nÜberarbeite "
                             "diesen Entwurf gemäß folgender Anweisung, behalte alles Übrige bei "
                             "und gib NUR den überarbeiteten Text aus: förmlicher\n\n---\n"
                             "Ein langer Text."));
    std::unique_ptr<TextPieceStream> run = closures.stream(closures.firstPrompt(), true);
    ASSERT_NE(run, nullptr);
    QSignalSpy pieces(run.get(), &TextPieceStream::piece);
    QStringList failures;
    QObject::connect(run.get(), &TextPieceStream::failed,
                     [&](const AIError& error) { failures.append(error.description()); });
    EXPECT_TRUE(QTest::qWaitFor([&] { return run->isEnded(); }, 2000));
    EXPECT_EQ(pieces.size(), 0);
    EXPECT_EQ(failures, QStringList({QStringLiteral("KI ist ausgeschaltet.")}));
}

}  // namespace
