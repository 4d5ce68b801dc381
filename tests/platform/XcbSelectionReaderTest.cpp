// The X11 selection reader against a real X server (run through tests/scripts/with-xvfb.sh):
// ordinary and chunked (INCR) copies come out whole up to their limit; a copy over the limit is
// refused without being taken into memory and without leaving its owner hanging; an owner that
// stops answering costs at most the time limit and spoils no later read, one that keeps answering
// is read however long it takes, and each read is numbered with the copy it read.
#include <linux/XcbScreen.h>
#include <linux/XcbSelectionReader.h>

#include <ProcessorWaitClock.h>
#include <QtApplicationEnvironment.h>
#include <ResidentMemory.h>
#include <X11TestSupport.h>
#include <XclipOwner.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

namespace {

using namespace std::chrono_literals;

[[maybe_unused]] auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(
    new QtApplicationEnvironment<QCoreApplication>("XcbSelectionReaderTest"));

const QString kUtf8 = QString::fromLatin1(Clipboard::kPlainTextUtf8Type);
const QString kPng = QString::fromLatin1(Clipboard::kPngType);
constexpr qint64 kMiB = 1 << 20;

// `size` bytes of a pattern that shows a lost, doubled or misplaced chunk.
QByteArray pattern(qint64 offset, qint64 size) {
    QByteArray bytes(size, Qt::Uninitialized);
    for (qint64 i = 0; i < size; ++i) {
        bytes[i] = static_cast<char>('a' + (offset + i) % 26);
    }
    return bytes;
}

// One read, waiting up to `timeout` for its answer; none when none came.
std::optional<Clipboard::Content> readWithin(XcbSelectionReader& reader,
                                             const Clipboard::FormatLimits& limits,
                                             std::chrono::milliseconds timeout = 20s) {
    auto answer = std::make_shared<std::promise<Clipboard::Content>>();
    std::future<Clipboard::Content> future = answer->get_future();
    reader.read(limits, [answer](Clipboard::Content content) {
        answer->set_value(std::move(content));
    });
    if (future.wait_for(timeout) != std::future_status::ready) {
        return std::nullopt;
    }
    return future.get();
}

// The first read that finds an owner, within five seconds. xclip says it owns the clipboard a
// moment before the X server has heard so.
std::optional<Clipboard::Content> readOffered(XcbSelectionReader& reader,
                                              const Clipboard::FormatLimits& limits) {
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        std::optional<Clipboard::Content> content = readWithin(reader, limits);
        if (!content || !content->isEmpty() || clock.elapsed() > 5000) {
            return content;
        }
        std::this_thread::sleep_for(20ms);
    }
}

struct FreeDeleter {
    void operator()(void* pointer) const { std::free(pointer); }
};

// Another program's copy, played by a script on a thread with its own X connection: owns the
// CLIPBOARD selection and offers one text (UTF8_STRING), always in INCR chunks of the pattern.
class ScriptedIncrOwner {
public:
    struct Script {
        quint32 announced = 0;  // the size the start of the transfer announces (a lower bound)
        qint64 size = 0;        // the bytes it really sends
        qint64 chunk = 64 * 1024;
        bool answers = true;                  // false: ignores every request
        bool stallsAfterFirstChunk = false;  // sends one chunk, then nothing more
        std::chrono::milliseconds chunkDelay{0};  // a busy owner: the wait before each chunk
        qint64 patternOffset = 0;             // where in the pattern its text starts
        bool leavesAfterAnswering = false;    // gives the selection up with its last chunk
        // Offers RTF as well, after the text, and refuses it when asked.
        bool offersRtf = false;
        // Sends the text for whatever is asked for but the list of targets, as xclip does.
        bool answersAnyTarget = false;
        // Runs when the text is asked for, before this owner answers: another owner takes the
        // selection.
        std::function<void()> overtake = nullptr;
    };

    explicit ScriptedIncrOwner(Script script) : m_script(script) {
        const std::optional<XcbScreen> screen = XcbScreen::connect({});
        if (!screen) {
            return;
        }
        m_connection = screen->connection;
        m_clipboard = intern("CLIPBOARD");
        m_targets = intern("TARGETS");
        m_incr = intern("INCR");
        m_utf8 = intern("UTF8_STRING");
        m_rtf = intern("text/rtf");
        m_window = xcb_generate_id(m_connection);
        xcb_create_window(m_connection, XCB_COPY_FROM_PARENT, m_window, screen->root, 0, 0, 1,
                          1, 0, XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
        m_ready = takeSelection();
        std::promise<pid_t> thread;
        std::future<pid_t> threadId = thread.get_future();
        m_thread = std::thread([this, &thread] {
            thread.set_value(gettid());
            serve();
        });
        m_threadId = threadId.get();
    }

    ~ScriptedIncrOwner() {
        m_stopping = true;
        if (m_thread.joinable()) {
            m_thread.join();
        }
        if (m_connection != nullptr) {
            xcb_disconnect(m_connection);
        }
    }

    bool isReady() const { return m_ready; }
    // The thread that serves; 0 when not connected.
    pid_t threadId() const { return m_threadId; }
    // The X server's process (the peer of this owner's connection); 0 when unknown.
    pid_t serverProcess() const {
        if (m_connection == nullptr) {
            return 0;
        }
        ucred peer{};
        socklen_t size = sizeof peer;
        return getsockopt(xcb_get_file_descriptor(m_connection), SOL_SOCKET, SO_PEERCRED, &peer,
                          &size) == 0
                   ? peer.pid
                   : 0;
    }
    // Applies to transfers that start from now on.
    void setScript(Script script) {
        const std::lock_guard lock(m_mutex);
        m_script = script;
    }
    // Transfers sent to their end (the closing empty chunk).
    int completedTransfers() const { return m_completed; }
    // Requests received, answered or not.
    int requests() const { return m_requests; }

    // Owns the clipboard once this returns; says whether it does. Any thread (xcb is
    // thread-safe).
    bool takeSelection() {
        xcb_set_selection_owner(m_connection, m_window, m_clipboard, XCB_CURRENT_TIME);
        std::unique_ptr<xcb_get_selection_owner_reply_t, FreeDeleter> owner(
            xcb_get_selection_owner_reply(
                m_connection, xcb_get_selection_owner(m_connection, m_clipboard), nullptr));
        return owner && owner->owner == m_window;
    }

private:
    xcb_atom_t intern(const char* name) {
        std::unique_ptr<xcb_intern_atom_reply_t, FreeDeleter> reply(xcb_intern_atom_reply(
            m_connection,
            xcb_intern_atom(m_connection, 0, static_cast<std::uint16_t>(std::strlen(name)),
                            name),
            nullptr));
        return reply ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
    }

    void notify(const xcb_selection_request_event_t& request, xcb_atom_t property) {
        xcb_selection_notify_event_t event{};
        event.response_type = XCB_SELECTION_NOTIFY;
        event.time = request.time;
        event.requestor = request.requestor;
        event.selection = request.selection;
        event.target = request.target;
        event.property = property;
        xcb_send_event(m_connection, 0, request.requestor, XCB_EVENT_MASK_NO_EVENT,
                       reinterpret_cast<const char*>(&event));
    }

    void serve() {
        Script script;
        xcb_window_t requestor = XCB_WINDOW_NONE;
        xcb_atom_t property = XCB_ATOM_NONE;
        qint64 sent = -1;  // -1: no transfer running
        int chunks = 0;
        while (!m_stopping) {
            std::unique_ptr<xcb_generic_event_t, FreeDeleter> event(
                xcb_poll_for_event(m_connection));
            if (!event) {
                xcb_flush(m_connection);
                pollfd fd{xcb_get_file_descriptor(m_connection), POLLIN, 0};
                ::poll(&fd, 1, 20);
                continue;
            }
            const int type = event->response_type & 0x7f;
            if (type == XCB_SELECTION_REQUEST) {
                ++m_requests;
                const auto& request =
                    *reinterpret_cast<const xcb_selection_request_event_t*>(event.get());
                {
                    const std::lock_guard lock(m_mutex);
                    script = m_script;
                }
                if (!script.answers) {
                    continue;
                }
                if (request.target == m_targets) {
                    const xcb_atom_t offered[] = {m_targets, m_utf8, m_rtf};
                    xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, request.requestor,
                                        request.property, XCB_ATOM_ATOM, 32,
                                        script.offersRtf ? 3 : 2, offered);
                    notify(request, request.property);
                } else if (request.target == m_utf8 || script.answersAnyTarget) {
                    if (script.overtake) {
                        script.overtake();
                    }
                    const std::uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
                    xcb_change_window_attributes(m_connection, request.requestor,
                                                 XCB_CW_EVENT_MASK, &events);
                    xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, request.requestor,
                                        request.property, m_incr, 32, 1, &script.announced);
                    requestor = request.requestor;
                    property = request.property;
                    sent = 0;
                    chunks = 0;
                    notify(request, request.property);
                } else {
                    notify(request, XCB_ATOM_NONE);
                }
            } else if (type == XCB_PROPERTY_NOTIFY) {
                const auto& change = *reinterpret_cast<const xcb_property_notify_event_t*>(
                    event.get());
                if (sent < 0 || change.window != requestor || change.atom != property ||
                    change.state != XCB_PROPERTY_DELETE) {
                    continue;
                }
                if (script.stallsAfterFirstChunk && chunks > 0) {
                    continue;
                }
                std::this_thread::sleep_for(script.chunkDelay);
                const qint64 length = std::min(script.chunk, script.size - sent);
                const QByteArray bytes = pattern(script.patternOffset + sent, length);
                xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, requestor, property,
                                    m_utf8, 8, static_cast<std::uint32_t>(length),
                                    bytes.constData());
                ++chunks;
                if (length == 0) {
                    sent = -1;
                    ++m_completed;
                    if (script.leavesAfterAnswering) {
                        xcb_destroy_window(m_connection, m_window);
                    }
                } else {
                    sent += length;
                }
            }
        }
    }

    xcb_connection_t* m_connection = nullptr;
    xcb_window_t m_window = XCB_WINDOW_NONE;
    xcb_atom_t m_clipboard = XCB_ATOM_NONE;
    xcb_atom_t m_targets = XCB_ATOM_NONE;
    xcb_atom_t m_incr = XCB_ATOM_NONE;
    xcb_atom_t m_utf8 = XCB_ATOM_NONE;
    xcb_atom_t m_rtf = XCB_ATOM_NONE;
    bool m_ready = false;
    std::mutex m_mutex;
    Script m_script;  // guarded by m_mutex
    std::atomic<bool> m_stopping{false};
    std::atomic<int> m_completed{0};
    std::atomic<int> m_requests{0};
    std::thread m_thread;
    pid_t m_threadId = 0;
};

// Times `owner` for a reader's answer limits: what its thread and the X server took to answer,
// not the time a loaded machine kept them waiting for a processor, which would otherwise count
// against the owner and make a short limit the machine's to keep.
void timeAnswersOf(const ScriptedIncrOwner& owner, ProcessorWaitClock& clock) {
    clock.watchThread(getpid(), owner.threadId());
    clock.watchProcess(owner.serverProcess());
}

double milliseconds(std::chrono::nanoseconds time) {
    return std::chrono::duration<double, std::milli>(time).count();
}

class XcbSelectionReaderTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (qEnvironmentVariableIsEmpty("DISPLAY")) {
            GTEST_SKIP() << "needs an X display (run through with-xvfb.sh)";
        }
    }

    // A file of `size` pattern bytes, served by xclip under `target`.
    std::unique_ptr<XclipOwner> serve(qint64 size, const QString& target) {
        const QString path = m_folder.filePath(QStringLiteral("kopie"));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(pattern(0, size)) != size) {
            return nullptr;
        }
        file.close();
        return XclipOwner::servingFile(path, target);
    }

    QTemporaryDir m_folder;
};

TEST_F(XcbSelectionReaderTest, TargetsMapToTheProgramsFormatNames) {
    const struct {
        QByteArray target;
        QString format;
    } cases[] = {
        {"UTF8_STRING", kUtf8},
        {"STRING", QStringLiteral("text/plain")},
        {"text/plain;charset=utf-8", kUtf8},
        {"image/png", kPng},
        {"x-kde-passwordManagerHint", QStringLiteral("x-kde-passwordManagerHint")},
        {"application/x-org.example.tavrin.internal",
         QStringLiteral("application/x-org.example.tavrin.internal")},
        {"TARGETS", {}},
        {"MULTIPLE", {}},
        {"TIMESTAMP", {}},
        {"SAVE_TARGETS", {}},
        {"TEXT", {}},
        {"COMPOUND_TEXT", {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(XcbSelectionReader::formatForTarget(c.target), c.format) << c.target.constData();
    }
}

// The number tells two reads of one copy from reads of two copies; an owner that leaves once
// it has answered leaves its copy, and a copy made while the reader reads another is read whole,
// also one its owner serves only once.
TEST_F(XcbSelectionReaderTest, EachReadIsNumberedWithTheCopyItRead) {
    const Clipboard::FormatLimits limits{{kUtf8, kMiB}};
    const QByteArray firstText = pattern(0, 3000);
    const QByteArray nextText = pattern(7, 3000);
    XcbSelectionReader reader;
    ASSERT_TRUE(reader.isConnected());

    {
        SCOPED_TRACE("one copy read twice, then the next copy");
        ScriptedIncrOwner first({.size = 3000});
        ASSERT_TRUE(first.isReady());
        const std::optional<Clipboard::Content> once = readWithin(reader, limits);
        const std::optional<Clipboard::Content> again = readWithin(reader, limits);
        ScriptedIncrOwner next({.size = 3000, .patternOffset = 7});
        ASSERT_TRUE(next.isReady());
        const std::optional<Clipboard::Content> later = readWithin(reader, limits);
        ASSERT_TRUE(once && again && later);
        EXPECT_TRUE(once->dataFor(kUtf8) == firstText);
        EXPECT_TRUE(later->dataFor(kUtf8) == nextText);
        ASSERT_TRUE(once->copyNumber);
        EXPECT_EQ(again->copyNumber, once->copyNumber);
        ASSERT_TRUE(later->copyNumber);
        EXPECT_NE(later->copyNumber, once->copyNumber);
    }
    {
        SCOPED_TRACE("an owner that leaves with its last answer");
        ScriptedIncrOwner leaving({.size = 3000, .leavesAfterAnswering = true});
        ASSERT_TRUE(leaving.isReady());
        const std::optional<Clipboard::Content> served = readWithin(reader, limits);
        const std::optional<Clipboard::Content> after = readWithin(reader, limits);
        ASSERT_TRUE(served && after);
        EXPECT_TRUE(served->dataFor(kUtf8) == firstText);
        EXPECT_TRUE(after->isEmpty());
        EXPECT_TRUE(served->copyNumber);
        EXPECT_NE(after->copyNumber, served->copyNumber);
    }
    {
        SCOPED_TRACE("a copy made while the text is asked for");
        ScriptedIncrOwner next({.size = 3000, .patternOffset = 7});
        ScriptedIncrOwner first({.size = 3000, .overtake = [&next] { next.takeSelection(); }});
        ASSERT_TRUE(first.isReady());
        const std::optional<Clipboard::Content> overtaken = readWithin(reader, limits);
        const std::optional<Clipboard::Content> again = readWithin(reader, limits);
        ASSERT_TRUE(overtaken && again);
        EXPECT_TRUE(overtaken->dataFor(kUtf8) == nextText);
        EXPECT_TRUE(overtaken->copyNumber);
        EXPECT_EQ(again->copyNumber, overtaken->copyNumber);
    }
    {
        SCOPED_TRACE("a copy served only once, made while another is read");
        // As "xclip -l 1" serves: the first request for anything but the list of targets gets
        // the text, then it leaves. The first owner's next format would reach it.
        ScriptedIncrOwner once({.size = 3000,
                                .patternOffset = 7,
                                .leavesAfterAnswering = true,
                                .answersAnyTarget = true});
        ScriptedIncrOwner first(
            {.size = 3000, .offersRtf = true, .overtake = [&once] { once.takeSelection(); }});
        ASSERT_TRUE(first.isReady());
        const std::optional<Clipboard::Content> read =
            readWithin(reader, {{kUtf8, kMiB}, {QString::fromLatin1(Clipboard::kRtfType), kMiB}});
        ASSERT_TRUE(read);
        EXPECT_TRUE(read->dataFor(kUtf8) == nextText) << "the copy served once was spent";
        EXPECT_TRUE(read->copyNumber);
    }
}

// xclip sends more than about 1 MB in INCR chunks and announces the exact size.
TEST_F(XcbSelectionReaderTest, CopiesUpToTheLimitComeOutWhole) {
    const struct {
        const char* name;
        qint64 size;
        QString xTarget;
        QString format;
        qint64 limit;
    } cases[] = {
        {"ordinary text", 1000, QStringLiteral("UTF8_STRING"), kUtf8, 10 * kMiB},
        {"ordinary text at its limit", 1000, QStringLiteral("UTF8_STRING"), kUtf8, 1000},
        {"chunked text just under the limit", 10 * kMiB - 1, QStringLiteral("UTF8_STRING"),
         kUtf8, 10 * kMiB},
        {"chunked text at the limit", 10 * kMiB, QStringLiteral("UTF8_STRING"), kUtf8,
         10 * kMiB},
        {"chunked image", 3 * kMiB, kPng, kPng, 50 * kMiB},
    };
    XcbSelectionReader reader;
    ASSERT_TRUE(reader.isConnected());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::unique_ptr<XclipOwner> owner = serve(c.size, c.xTarget);
        ASSERT_TRUE(owner && owner->isReady());
        const std::optional<Clipboard::Content> content =
            readOffered(reader, {{c.format, c.limit}});
        ASSERT_TRUE(content);
        EXPECT_EQ(content->types, QStringList{c.format});
        EXPECT_TRUE(content->overLimitTypes.isEmpty());
        const std::optional<QByteArray> bytes = content->dataFor(c.format);
        ASSERT_TRUE(bytes);
        EXPECT_EQ(bytes->size(), c.size);
        EXPECT_TRUE(*bytes == pattern(0, c.size));
    }
}

TEST_F(XcbSelectionReaderTest, CopyOverTheLimitIsRefusedAndItsOwnerKeepsServing) {
    const struct {
        const char* name;
        qint64 size;
        qint64 limit;
    } cases[] = {
        {"ordinary text one byte over", 1001, 1000},
        {"chunked text announced over the limit", 3 * kMiB, 2 * kMiB},
    };
    XcbSelectionReader reader;
    ASSERT_TRUE(reader.isConnected());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::unique_ptr<XclipOwner> owner = serve(c.size, QStringLiteral("UTF8_STRING"));
        ASSERT_TRUE(owner && owner->isReady());

        const std::optional<Clipboard::Content> refused = readOffered(reader, {{kUtf8, c.limit}});
        ASSERT_TRUE(refused);
        EXPECT_EQ(refused->types, QStringList{kUtf8});
        EXPECT_EQ(refused->overLimitTypes, QStringList{kUtf8});
        EXPECT_FALSE(refused->dataFor(kUtf8));

        // xclip serves one transfer at a time: a transfer left hanging would leave it deaf.
        const std::optional<Clipboard::Content> again =
            readWithin(reader, {{kUtf8, c.size}}, 5s);
        ASSERT_TRUE(again);
        EXPECT_EQ(again->dataFor(kUtf8).value_or(QByteArray()).size(), c.size);
    }
}

// The limit under kAnyOtherFormat takes every format the limits do not name; a named format
// keeps its own.
TEST_F(XcbSelectionReaderTest, AnyOtherFormatLimitTakesTheFormatsNotNamed) {
    const QString any = QString::fromLatin1(Clipboard::kAnyOtherFormat);
    const struct {
        const char* name;
        Clipboard::FormatLimits limits;
        bool read;
        bool overLimit;
    } cases[] = {
        {"not named, within the other formats' limit", {{any, 4 * kMiB}}, true, false},
        {"not named, over the other formats' limit", {{any, kMiB}}, false, true},
        {"named limit wins", {{kPng, 4 * kMiB}, {any, kMiB}}, true, false},
        {"neither named nor any other", {{kUtf8, 4 * kMiB}}, false, false},
    };
    XcbSelectionReader reader;
    ASSERT_TRUE(reader.isConnected());
    const std::unique_ptr<XclipOwner> owner = serve(2 * kMiB, kPng);
    ASSERT_TRUE(owner && owner->isReady());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<Clipboard::Content> content = readOffered(reader, c.limits);
        ASSERT_TRUE(content);
        EXPECT_EQ(content->types, QStringList{kPng});
        EXPECT_EQ(content->dataFor(kPng).has_value(), c.read);
        EXPECT_EQ(content->overLimitTypes.contains(kPng), c.overLimit);
    }
}

// A chunked copy over the limit is refused when its announced size says so, or else as soon as
// its chunks pass the limit (the announced size is only a lower bound; xclip announces none).
// Either way the owner's transfer runs to its end, chunks deleted unread.
TEST_F(XcbSelectionReaderTest, ChunkedCopyOverTheLimitIsDroppedAsItArrives) {
    const struct {
        const char* name;
        quint32 announced;
    } cases[] = {
        {"announced too small", 1024},
        {"announced in full", 64 * kMiB},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedIncrOwner owner({.announced = c.announced, .size = 64 * kMiB, .chunk = 256 * 1024});
        ASSERT_TRUE(owner.isReady());
        XcbSelectionReader reader;
        ASSERT_TRUE(reader.isConnected());
        const qint64 before = ResidentMemory::currentBytes();
        ASSERT_TRUE(ResidentMemory::resetPeak());

        const std::optional<Clipboard::Content> content = readWithin(reader, {{kUtf8, 4 * kMiB}});

        ASSERT_TRUE(content);
        EXPECT_EQ(content->overLimitTypes, QStringList{kUtf8});
        EXPECT_FALSE(content->dataFor(kUtf8));
        // The limit, a chunk on its way and the chunk the owner makes, with room for the
        // allocator: far below the copy's 64 MiB.
        EXPECT_LT(ResidentMemory::peakBytes() - before, 12 * kMiB);
        EXPECT_EQ(owner.completedTransfers(), 1);
    }
}

TEST_F(XcbSelectionReaderTest, ChunkedCopyAnnouncedTooSmallIsReadWholeUnderTheLimit) {
    ScriptedIncrOwner owner({.announced = 0, .size = 300 * 1024, .chunk = 64 * 1024});
    ASSERT_TRUE(owner.isReady());
    XcbSelectionReader reader;
    ASSERT_TRUE(reader.isConnected());

    const std::optional<Clipboard::Content> content = readWithin(reader, {{kUtf8, kMiB}});

    ASSERT_TRUE(content);
    EXPECT_TRUE(content->dataFor(kUtf8) == pattern(0, 300 * 1024));
}

TEST_F(XcbSelectionReaderTest, OwnerThatStopsAnsweringCostsOnlyTheTimeLimit) {
    const struct {
        const char* name;
        ScriptedIncrOwner::Script script;
        QStringList types;
    } cases[] = {
        {"no answer at all", {.size = 1000, .answers = false}, {}},
        {"stalls in the middle of a transfer",
         {.size = 1000 * 1000, .chunk = 1000, .stallsAfterFirstChunk = true},
         {kUtf8}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedIncrOwner owner(c.script);
        ASSERT_TRUE(owner.isReady());
        // The owner that stops answering costs the limit in real time; once it answers again it
        // is timed by what it and the X server take.
        ProcessorWaitClock ownerTime;
        timeAnswersOf(owner, ownerTime);
        std::atomic<bool> answersAgain = false;
        XcbSelectionReader reader({}, 300ms, QByteArrayLiteral("CLIPBOARD"),
                                  [&ownerTime, &answersAgain] {
                                      return answersAgain ? ownerTime.now()
                                                          : std::chrono::steady_clock::now();
                                  });
        ASSERT_TRUE(reader.isConnected());

        QElapsedTimer clock;
        clock.start();
        const std::optional<Clipboard::Content> content = readWithin(reader, {{kUtf8, kMiB}});
        ASSERT_TRUE(content);
        EXPECT_LT(clock.elapsed(), 3000);
        EXPECT_EQ(content->types, c.types);
        EXPECT_TRUE(content->data.isEmpty());

        // What the owner sends late must not spill into the next read.
        owner.setScript({.size = 5000, .chunk = 1000});
        answersAgain = true;
        const std::optional<Clipboard::Content> next = readWithin(reader, {{kUtf8, kMiB}});
        ASSERT_TRUE(next);
        EXPECT_TRUE(next->dataFor(kUtf8) == pattern(0, 5000))
            << "the owner and the X server waited " << milliseconds(ownerTime.waited())
            << " ms for a processor in all";
    }
}

// An owner that has served its copy and is on its way out (xclip after its one answer) may
// still get the next request, which it never answers: once it is gone the read ends, however
// far its time limit is.
TEST_F(XcbSelectionReaderTest, OwnerThatLeavesUnansweredCostsNoTimeLimit) {
    const struct {
        const char* name;
        ScriptedIncrOwner::Script script;
        int asked;  // the requests it gets before it leaves
        QStringList types;
    } cases[] = {
        {"the list of targets", {.size = 1000, .answers = false}, 1, {}},
        {"a transfer",
         {.size = 1000 * 1000, .chunk = 1000, .stallsAfterFirstChunk = true},
         2,
         {kUtf8}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto owner = std::make_unique<ScriptedIncrOwner>(c.script);
        ASSERT_TRUE(owner->isReady());
        XcbSelectionReader reader({}, 60s);
        ASSERT_TRUE(reader.isConnected());

        auto answer = std::make_shared<std::promise<Clipboard::Content>>();
        std::future<Clipboard::Content> read = answer->get_future();
        reader.read({{kUtf8, kMiB}},
                    [answer](Clipboard::Content content) { answer->set_value(std::move(content)); });
        QElapsedTimer asking;
        asking.start();
        while (owner->requests() < c.asked && asking.elapsed() < 10000) {
            std::this_thread::sleep_for(10ms);
        }
        ASSERT_EQ(owner->requests(), c.asked);
        owner.reset();  // its connection closes
        ASSERT_EQ(read.wait_for(20s), std::future_status::ready) << "waited for an owner gone";
        const Clipboard::Content content = read.get();
        EXPECT_EQ(content.types, c.types);
        EXPECT_TRUE(content.data.isEmpty());
    }
}

// A big copy of a busy owner takes longer in all than the owner may take for one answer.
TEST_F(XcbSelectionReaderTest, OwnerThatKeepsAnsweringInTimeIsReadWholeHoweverLongItTakes) {
    constexpr auto kAnswerLimit = 500ms;
    ScriptedIncrOwner owner({.size = 12 * 1000, .chunk = 1000, .chunkDelay = 100ms});
    ASSERT_TRUE(owner.isReady());
    ProcessorWaitClock ownerTime;
    timeAnswersOf(owner, ownerTime);
    XcbSelectionReader reader({}, kAnswerLimit, QByteArrayLiteral("CLIPBOARD"),
                              [&ownerTime] { return ownerTime.now(); });
    ASSERT_TRUE(reader.isConnected());

    QElapsedTimer clock;
    clock.start();
    const std::optional<Clipboard::Content> content = readWithin(reader, {{kUtf8, kMiB}});
    ASSERT_TRUE(content);
    EXPECT_GT(clock.elapsed(), 2 * kAnswerLimit.count());
    EXPECT_TRUE(content->dataFor(kUtf8) == pattern(0, 12 * 1000))
        << "the owner and the X server waited " << milliseconds(ownerTime.waited())
        << " ms for a processor in all";
}

// The answer limits run on the reader's clock, for the list of targets and for a chunk alike:
// while it stands still, the reader waits however long it takes in real time.
TEST_F(XcbSelectionReaderTest, AnswerLimitsRunOnTheReadersClock) {
    const struct {
        const char* name;
        ScriptedIncrOwner::Script script;
    } cases[] = {
        {"the list of targets", {.size = 1000, .answers = false}},
        {"a chunk", {.size = 1000 * 1000, .chunk = 1000, .stallsAfterFirstChunk = true}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedIncrOwner owner(c.script);
        ASSERT_TRUE(owner.isReady());
        const auto stopped = std::chrono::steady_clock::now();
        std::atomic<bool> runs = false;
        XcbSelectionReader reader({}, 100ms, QByteArrayLiteral("CLIPBOARD"), [&runs, stopped] {
            return runs ? std::chrono::steady_clock::now() : stopped;
        });
        ASSERT_TRUE(reader.isConnected());

        auto answer = std::make_shared<std::promise<Clipboard::Content>>();
        std::future<Clipboard::Content> read = answer->get_future();
        reader.read({{kUtf8, kMiB}},
                    [answer](Clipboard::Content content) { answer->set_value(std::move(content)); });
        EXPECT_EQ(read.wait_for(500ms), std::future_status::timeout)
            << "gave the owner up while the reader's clock stood still";
        runs = true;
        ASSERT_EQ(read.wait_for(20s), std::future_status::ready);
        EXPECT_TRUE(read.get().data.isEmpty());
    }
}

TEST_F(XcbSelectionReaderTest, ReaderEndsQuicklyDuringAReadAndNeverAnswersIt) {
    ScriptedIncrOwner owner({.size = 1000, .answers = false});
    ASSERT_TRUE(owner.isReady());
    auto reader = std::make_unique<XcbSelectionReader>(QByteArray(), 30s);
    ASSERT_TRUE(reader->isConnected());
    std::atomic<bool> answered = false;
    reader->read({{kUtf8, kMiB}}, [&answered](const Clipboard::Content&) { answered = true; });
    std::this_thread::sleep_for(100ms);

    QElapsedTimer clock;
    clock.start();
    reader.reset();
    EXPECT_LT(clock.elapsed(), 1000);
    EXPECT_FALSE(answered);
}

}  // namespace
