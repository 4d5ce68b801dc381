#pragma once

// A test graph for the panel model: the composition root over fakes and an in-memory database,
// a manual scheduler whose clock drives every clock, a task runner that runs nothing until the
// test says so, owner authentication that waits for the test's answer, and neighbours that
// record what the panel asked of them.

#include <AppEnvironment.h>
#include <AppStorage.h>
#include <TaskRunner.h>
#include <neighbours/OwnerAuth.h>

#include <FakeClipboard.h>
#include <FakeKeyWatcher.h>
#include <FakeSettingsBackend.h>
#include <FakeSyntheticInput.h>
#include <FakeTextRecognizer.h>
#include <FakeWindowSystem.h>
#include <ManualScheduler.h>

#include <BoardStore.h>
#include <ClipStore.h>
#include <SettingsStore.h>

#include <PanelListModel.h>
#include <PanelModel.h>
#include <PanelNeighbours.h>
#include <PanelToast.h>

#include <QBuffer>
#include <QGuiApplication>
#include <QImage>
#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <memory>

class PanelTaskRunner : public TaskRunner {
public:
    void runInBackground(std::function<void()> task) override {
        background.push_back(std::move(task));
    }
    void runOnMain(std::function<void()> task) override { main.push_back(std::move(task)); }
    void runAll() {
        drain(background);
        drain(main);
    }
    std::deque<std::function<void()>> background;
    std::deque<std::function<void()>> main;

private:
    static void drain(std::deque<std::function<void()>>& queue) {
        while (!queue.empty()) {
            auto task = std::move(queue.front());
            queue.pop_front();
            task();
        }
    }
};

// Keeps the reply until the test answers.
class WaitingOwnerAuth : public OwnerAuth {
public:
    void authenticate(const QString& reason, std::function<void(bool)> reply) override {
        reasons.append(reason);
        pending.push_back(std::move(reply));
    }
    void answer(bool ok) {
        auto reply = std::move(pending.front());
        pending.pop_front();
        reply(ok);
    }
    QStringList reasons;
    std::deque<std::function<void(bool)>> pending;
};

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
    void toggleStackMark(const DisplayItem& row) override { calls.append("stack:" + row.id); }
    void pasteKeepingPanelOpen(const DisplayItem& row) override { calls.append("keepOpen:" + row.id); }
    void pasteMarkedAsStack() override { calls.append(QStringLiteral("stackPaste")); }
    void deleteItems(const QList<DisplayItem>& rows) override {
        QStringList ids;
        for (const DisplayItem& row : rows) ids.append(row.id);
        calls.append("delete:" + ids.join(','));
    }
    void undoDelete() override { calls.append(QStringLiteral("undo")); }
    void toggleQuickLook(const ClipItem& clip, const std::optional<QImage>&, double) override {
        calls.append("quickLook:" + QString::number(clip.id.value_or(0)));
    }
    bool isVoicePanelVisible() const override { return voiceVisible; }
    QPointF mouseLocation() const override { return mouse; }
    bool autoFillTemplate(const DisplayItem& row, const QString&, bool keepOpen) override {
        calls.append("autoFill:" + row.id);
        return autoFillSucceeds;
    }

    PasteOutcome pasteOutcome = PasteOutcome::pasted;
    QList<ClipItem> pasted;
    QList<bool> pastedPlain;
    QStringList calls;
    int suggestionCount = 0;
    int suggestionsApplied = 0;
    bool voiceVisible = false;
    bool autoFillSucceeds = false;
    QPointF mouse;
};

class QtGuiEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        if (QCoreApplication::instance() == nullptr) {
            static int argc = 1;
            static char name[] = "tavrin-panel-test";
            static char* argv[] = {name, nullptr};
            m_app = std::make_unique<QGuiApplication>(argc, argv);
        }
    }
    void TearDown() override { m_app.reset(); }

private:
    std::unique_ptr<QGuiApplication> m_app;
};

inline const ::testing::Environment* const kQtGuiEnvironment =
    ::testing::AddGlobalTestEnvironment(new QtGuiEnvironment);

// Monday 2 March 2026, 09:00 UTC (10:00 in Zurich).
inline const QDateTime kPanelStartTime(QDate(2026, 3, 2), QTime(9, 0), Qt::UTC);

inline QByteArray pngBytes(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

class PanelTest : public ::testing::Test {
protected:
    FakeSettingsBackend settingsBackend;
    FakeClipboard clipboard;
    FakeWindowSystem windowSystem;
    FakeSyntheticInput syntheticInput;
    FakeKeyWatcher keyWatcher;
    FakeTextRecognizer textRecognizer;
    ManualScheduler scheduler;
    PanelTaskRunner taskRunner;
    WaitingOwnerAuth ownerAuth;
    RecordingNeighbours neighbours;
    std::unique_ptr<AppEnvironment> env;
    std::unique_ptr<PanelModel> panel;

    void SetUp() override {
        SettingsBackend::setStandard(&settingsBackend);
        AppEnvironmentParts p;
        p.settingsBackend = &settingsBackend;
        p.clipboard = &clipboard;
        p.windowSystem = &windowSystem;
        p.syntheticInput = &syntheticInput;
        p.keyWatcher = &keyWatcher;
        p.textRecognizer = &textRecognizer;
        p.scheduler = &scheduler;
        p.taskRunner = &taskRunner;
        p.ownerAuth = &ownerAuth;
        p.storage = AppStorage::inMemory();
        p.clock = [this] { return now(); };
        p.writeDiagnostic = [](const QString&) {};
        env = std::make_unique<AppEnvironment>(std::move(p));
        panel = std::make_unique<PanelModel>(*env, neighbours, scheduler, taskRunner,
                                             [this] { return now(); });
    }

    void TearDown() override {
        panel.reset();
        env.reset();
        SettingsBackend::setStandard(nullptr);
    }

    QDateTime now() const { return kPanelStartTime.addMSecs(scheduler.now().count()); }

    ClipStore& clips() { return env->store(); }
    BoardStore& boardStore() { return env->boardStore(); }

    ClipItem storeText(const QString& text, std::optional<QString> app = std::nullopt,
                       std::optional<QDateTime> createdAt = std::nullopt, bool pinned = false) {
        ClipItem item;
        item.kind = ClipItemKind::text;
        item.plainText = text;
        item.byteSize = text.toUtf8().size();
        item.createdAt = createdAt.value_or(now());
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
        ClipItem clip;
        clip.kind = ClipItemKind::text;
        clip.plainText = text;
        clip.byteSize = text.toUtf8().size();
        clip.createdAt = now();
        return boardStore().insertItemAtTop(clip, *board.id, title);
    }

    void executeSql(const QString& sql) {
        env->database().dbQueue().writeWithoutTransaction(
            [&](DatabaseConnection& db) { db.execute(sql); });
    }

    QStringList rowIDs() const {
        QStringList ids;
        for (const DisplayItem& row : panel->items()) ids.append(row.id);
        return ids;
    }

    static QString h(const ClipItem& clip) { return "h" + QString::number(*clip.id); }
    static QString b(const BoardItem& item) { return "b" + QString::number(*item.id); }
};
