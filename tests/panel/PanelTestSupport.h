#pragma once

// A test graph for the panel model: the composition root over fakes and an in-memory database
// (tests/support/FakeEnvironmentTest.h), owner authentication that waits for the test's answer,
// and neighbours that record what the panel asked of them.

#include <FakeEnvironmentTest.h>
#include <ImageFixtures.h>
#include <QtApplicationEnvironment.h>

#include <FakeOwnerAuth.h>

#include <BoardStore.h>
#include <ClipStore.h>
#include <SettingsStore.h>

#include <PanelListModel.h>
#include <PanelModel.h>
#include <PanelNeighbours.h>
#include <PanelToast.h>

#include <QGuiApplication>
#include <QImage>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

class RecordingNeighbours : public PanelNeighbours {
public:
    void paste(const ClipItem& clip, bool asPlainText, PasteDone done) override {
        pasted.append(clip);
        pastedPlain.append(asPlainText);
        if (done) done(pasteOutcome);
    }
    QList<PanelActionChip> filterSuggestions() override {
        QList<PanelActionChip> chips;
        for (int i = 0; i < suggestionCount; ++i) {
            chips.append({QStringLiteral("s"), QString(), [this] { ++suggestionsApplied; }});
        }
        return chips;
    }
    void pasteKeepingOpen(const ClipItem& clip, bool asPlainText, PasteDone done) override {
        keptOpen.append(clip);
        keptOpenPlain.append(asPlainText);
        if (done) done(pasteOutcome);
    }
    void toggleStackMark(const DisplayItem& row) override { calls.append("stack:" + row.id); }
    void pasteKeepingPanelOpen(const DisplayItem& row) override { calls.append("keepOpen:" + row.id); }
    void pasteMarkedAsStack() override { calls.append(QStringLiteral("stackPaste")); }
    void toggleQuickLook(const ClipItem& clip, const std::optional<QImage>&, double) override {
        calls.append("quickLook:" + QString::number(clip.id.value_or(0)));
    }
    bool isVoicePanelVisible() const override { return voiceVisible; }
    QPointF mouseLocation() const override { return mouse; }

    PasteOutcome pasteOutcome = PasteOutcome::pasted;
    QList<ClipItem> pasted;
    QList<bool> pastedPlain;
    QList<ClipItem> keptOpen;
    QList<bool> keptOpenPlain;
    QStringList calls;
    int suggestionCount = 0;
    int suggestionsApplied = 0;
    bool voiceVisible = false;
    QPointF mouse;
};

// The panel's views and image decoding need a GUI application; a test program with its own
// main() makes one first.
// Not inline: one per translation unit, whose initialisation follows the order of definition,
// so a program's own environment defined above the include is registered first. An inline
// variable's initialisation is not ordered with it (clang runs it first).
const ::testing::Environment* const kQtGuiEnvironment =
    ::testing::AddGlobalTestEnvironment(
        new QtApplicationEnvironment<QGuiApplication>("tavrin-panel-test"));

// The panel model over the test graph of the composition root (tests/support), with owner
// authentication that waits for the test and neighbours that record.
class PanelTest : public FakeEnvironmentTest {
protected:
    FakeOwnerAuth ownerAuth;
    RecordingNeighbours neighbours;
    std::unique_ptr<PanelModel> panel;

    void SetUp() override {
        SettingsBackend::setStandard(&settingsBackend);
        AppEnvironmentParts p = fakeParts();
        p.ownerAuth = &ownerAuth;
        p.writeDiagnostic = [](const QString&) {};
        buildPanel(std::move(p));
    }

    void TearDown() override {
        panel.reset();
        env.reset();
        SettingsBackend::setStandard(nullptr);
    }

    // The environment over `p` and the panel over it, in place of those there were.
    void buildPanel(AppEnvironmentParts p) {
        panel.reset();
        env.reset();
        env = std::make_unique<AppEnvironment>(std::move(p));
        panel = std::make_unique<PanelModel>(*env, neighbours, scheduler, taskRunner,
                                             [this] { return now(); });
    }

    ClipStore& clips() { return env->store(); }
    BoardStore& boardStore() { return env->boardStore(); }

    ClipItem storeText(const QString& text, std::optional<QString> app = std::nullopt,
                       std::optional<QDateTime> createdAt = std::nullopt, bool pinned = false) {
        ClipItem item = textClip(text, createdAt.value_or(now()));
        item.sourceAppName = app;
        item.isPinned = pinned;
        return clips().insert(item);
    }

    ClipItem storeImage(const QByteArray& png) {
        ClipItem item;
        item.kind = ClipItemKind::image;
        item.imageData = png;
        item.thumbnailData = QByteArray("thumb");
        item.byteSize = png.size();
        item.createdAt = now();
        return clips().insert(item);
    }

    Board makeBoard(const QString& name, bool isProtected = false,
                    std::optional<qint64> groupID = std::nullopt) {
        Board board = boardStore().createBoard(name, QStringLiteral("#EF5350"), std::nullopt,
                                               isProtected);
        if (groupID) {
            boardStore().moveBoardToGroup(*board.id, groupID);
            board.groupId = groupID;
        }
        return board;
    }

    BoardItem addItem(const Board& board, const QString& text,
                      std::optional<QString> title = std::nullopt) {
        return boardStore().insertItemAtTop(textClip(text, now()), *board.id, title);
    }

    // A board of six items ("<prefix>0" to "<prefix>5", the last on top), item `used` used
    // lately, selected in the panel: its list starts with that item's recently-used row.
    QList<BoardItem> selectBoardWithOneUsed(const Board& board, const QString& prefix, int used) {
        QList<BoardItem> items;
        for (int i = 0; i < 6; ++i) items.append(addItem(board, prefix + QString::number(i)));
        boardStore().markUsed(*items[used].id);
        panel->reload(false);
        panel->selectBoard(*board.id);
        return items;
    }

    QStringList rowIDs() const {
        QStringList ids;
        for (const DisplayItem& row : panel->items()) ids.append(row.id);
        return ids;
    }

    static QString h(const ClipItem& clip) { return "h" + QString::number(*clip.id); }
    static QString b(const BoardItem& item) { return "b" + QString::number(*item.id); }
};
