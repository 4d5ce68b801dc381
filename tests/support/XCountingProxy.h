#pragma once

// A display of its own in front of the test's X server ($DISPLAY) that passes every byte on and
// counts what the program's X classes cost: the connections opened through it and the server's
// replies sent through it (each the end of a round trip). A class under test is given
// displayName() in place of the real display. The proxy can also go away as a server does:
// every connection through it ends and no new one is accepted.
//
// Its display number is claimed as an X server claims one (the lock file /tmp/.X<n>-lock), so
// servers started meanwhile pick another; it listens on the abstract socket only, which xcb
// tries first. Linux only; the server must use the client's byte order (a local server does).

#include <QByteArray>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

class XCountingProxy {
public:
    XCountingProxy() {
        const QByteArray display = qgetenv("DISPLAY");
        if (!display.startsWith(':')) {
            return;
        }
        m_serverNumber = std::atoi(display.constData() + 1);
        if (::pipe(m_wake) != 0) {
            return;
        }
        for (int attempt = 0; attempt < 400 && m_listener < 0; ++attempt) {
            claim(300 + (::getpid() + attempt) % 600);
        }
        if (m_listener >= 0) {
            m_thread = std::thread([this] { run(); });
        }
    }

    ~XCountingProxy() {
        if (m_thread.joinable()) {
            m_stopping = true;
            wake();
            m_thread.join();
        }
        for (int fd : m_wake) {
            if (fd >= 0) {
                ::close(fd);
            }
        }
        if (m_listener >= 0) {
            ::close(m_listener);
        }
        if (!m_lockFile.empty()) {
            ::unlink(m_lockFile.c_str());
        }
    }

    XCountingProxy(const XCountingProxy&) = delete;
    XCountingProxy& operator=(const XCountingProxy&) = delete;

    bool isListening() const { return m_thread.joinable(); }
    // ":<n>", the proxy's display.
    QByteArray displayName() const { return ":" + QByteArray::number(m_number); }

    int connectionsOpened() const { return m_connections; }
    // The replies of the server to all connections through the proxy. A client holds a reply
    // only after the proxy counted it, so the count is exact whenever the client has its answer.
    int replies() const { return m_replies; }

    // Returns once every byte the server had sent through the proxy before the call has been
    // passed on. The proxy is one more hop on the way to its clients: what the server sends a
    // client through it arrives later than what it sends a client directly, so a test that makes
    // a change on a direct connection calls this before it asks the class under test.
    void passOnWhatArrived() {
        const std::uint64_t ticket = ++m_requested;
        wake();
        std::unique_lock lock(m_mutex);
        m_passedCondition.wait(lock, [&] { return m_passed >= ticket; });
    }

    // Ends every connection through the proxy and accepts no new one, as a server that went
    // away; returns once the connections are closed.
    void goAway() {
        m_goingAway = true;
        wake();
        std::unique_lock lock(m_mutex);
        m_goneCondition.wait(lock, [this] { return m_gone; });
    }

private:
    // The server's side of the stream of one connection, cut into its messages: the setup answer
    // (8 bytes, then its length), then replies (32 bytes and more), events and errors.
    struct ServerStream {
        bool setupDone = false;
        std::string header;
        std::size_t skip = 0;
    };
    struct Pair {
        int client = -1;
        int server = -1;
        ServerStream stream;
    };

    static std::uint32_t little32(const char* bytes) {
        std::uint32_t value = 0;
        std::memcpy(&value, bytes, sizeof value);
        return value;
    }

    void claim(int number) {
        const std::string lockFile = "/tmp/.X" + std::to_string(number) + "-lock";
        const int lock = ::open(lockFile.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0444);
        if (lock < 0) {
            return;
        }
        char pid[16];
        std::snprintf(pid, sizeof pid, "%10d\n", static_cast<int>(::getpid()));
        [[maybe_unused]] const ssize_t written = ::write(lock, pid, 11);
        ::close(lock);
        const int listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const sockaddr_un address = abstractAddress(number);
        if (::bind(listener, reinterpret_cast<const sockaddr*>(&address), addressLength(number)) !=
                0 ||
            ::listen(listener, 16) != 0) {
            ::close(listener);
            ::unlink(lockFile.c_str());
            return;
        }
        m_listener = listener;
        m_number = number;
        m_lockFile = lockFile;
    }

    static std::string socketName(int number) {
        return "/tmp/.X11-unix/X" + std::to_string(number);
    }
    static sockaddr_un abstractAddress(int number) {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const std::string name = socketName(number);
        std::memcpy(address.sun_path + 1, name.data(), name.size());
        return address;
    }
    static socklen_t addressLength(int number) {
        return static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 +
                                      socketName(number).size());
    }

    int connectToServer() const {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const sockaddr_un address = abstractAddress(m_serverNumber);
        if (::connect(fd, reinterpret_cast<const sockaddr*>(&address),
                      addressLength(m_serverNumber)) == 0) {
            return fd;
        }
        sockaddr_un path{};
        path.sun_family = AF_UNIX;
        const std::string name = socketName(m_serverNumber);
        std::memcpy(path.sun_path, name.data(), name.size());
        if (::connect(fd, reinterpret_cast<const sockaddr*>(&path), sizeof path) == 0) {
            return fd;
        }
        ::close(fd);
        return -1;
    }

    void wake() {
        const char byte = 1;
        [[maybe_unused]] const ssize_t written = ::write(m_wake[1], &byte, 1);
    }

    static bool writeAll(int fd, const char* data, std::size_t size) {
        while (size > 0) {
            const ssize_t written = ::write(fd, data, size);
            if (written < 0 && errno == EINTR) {
                continue;
            }
            if (written <= 0) {
                return false;
            }
            data += written;
            size -= static_cast<std::size_t>(written);
        }
        return true;
    }

    void count(ServerStream& stream, const char* data, std::size_t size) {
        while (size > 0) {
            if (stream.skip > 0) {
                const std::size_t taken = std::min(stream.skip, size);
                stream.skip -= taken;
                data += taken;
                size -= taken;
                continue;
            }
            const std::size_t headerSize = stream.setupDone ? 32 : 8;
            const std::size_t taken = std::min(headerSize - stream.header.size(), size);
            stream.header.append(data, taken);
            data += taken;
            size -= taken;
            if (stream.header.size() < headerSize) {
                return;
            }
            const char* header = stream.header.data();
            if (!stream.setupDone) {
                std::uint16_t words = 0;
                std::memcpy(&words, header + 6, sizeof words);
                stream.skip = std::size_t{words} * 4;
                stream.setupDone = true;
            } else {
                const std::uint8_t type = static_cast<std::uint8_t>(header[0]) & 0x7f;
                if (type == 1) {
                    ++m_replies;
                }
                // A reply and a generic event say how many words follow their 32 bytes.
                if (type == 1 || type == 35) {
                    stream.skip = std::size_t{little32(header + 4)} * 4;
                }
            }
            stream.header.clear();
        }
    }

    void closePair(Pair& pair) {
        ::close(pair.client);
        ::close(pair.server);
        pair.client = pair.server = -1;
    }

    void run() {
        std::vector<Pair> pairs;
        char buffer[65536];
        std::uint64_t passed = 0;
        while (!m_stopping) {
            if (m_goingAway && m_listener >= 0) {
                ::close(m_listener);
                m_listener = -1;
                for (Pair& pair : pairs) {
                    closePair(pair);
                }
                pairs.clear();
                std::lock_guard lock(m_mutex);
                m_gone = true;
                m_goneCondition.notify_all();
            }
            // Taken before the poll: data that arrived before a request is seen by this round.
            const std::uint64_t serving = m_requested;
            std::vector<pollfd> fds;
            fds.push_back({m_wake[0], POLLIN, 0});
            if (m_listener >= 0) {
                fds.push_back({m_listener, POLLIN, 0});
            }
            const std::size_t firstPair = fds.size();
            const std::size_t polledPairs = pairs.size();
            for (const Pair& pair : pairs) {
                fds.push_back({pair.client, POLLIN, 0});
                fds.push_back({pair.server, POLLIN, 0});
            }
            // A request not yet served: a round that does not wait, though the wake-up it sent
            // may have been taken by the round before.
            if (::poll(fds.data(), fds.size(), serving > passed ? 0 : -1) < 0) {
                continue;
            }
            if ((fds[0].revents & POLLIN) != 0) {
                char drained[64];
                [[maybe_unused]] const ssize_t read = ::read(m_wake[0], drained, sizeof drained);
            }
            if (m_listener >= 0 && (fds[1].revents & POLLIN) != 0) {
                const int client = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
                if (client >= 0) {
                    const int server = connectToServer();
                    if (server >= 0) {
                        ++m_connections;
                        pairs.push_back({client, server, {}});
                    } else {
                        ::close(client);
                    }
                }
            }
            for (std::size_t i = 0; i < polledPairs; ++i) {
                Pair& pair = pairs[i];
                const pollfd& fromClient = fds[firstPair + 2 * i];
                const pollfd& fromServer = fds[firstPair + 2 * i + 1];
                if (fromClient.revents != 0) {
                    const ssize_t got = ::read(pair.client, buffer, sizeof buffer);
                    if (got <= 0 || !writeAll(pair.server, buffer, std::size_t(got))) {
                        closePair(pair);
                        continue;
                    }
                }
                if (fromServer.revents != 0) {
                    const ssize_t got = ::read(pair.server, buffer, sizeof buffer);
                    if (got <= 0) {
                        closePair(pair);
                        continue;
                    }
                    count(pair.stream, buffer, std::size_t(got));
                    if (!writeAll(pair.client, buffer, std::size_t(got))) {
                        closePair(pair);
                    }
                }
            }
            pairs.erase(std::remove_if(pairs.begin(), pairs.end(),
                                       [](const Pair& pair) { return pair.client < 0; }),
                        pairs.end());
            passed = serving;
            std::lock_guard lock(m_mutex);
            m_passed = serving;
            m_passedCondition.notify_all();
        }
        for (Pair& pair : pairs) {
            closePair(pair);
        }
    }

    int m_serverNumber = -1;
    int m_number = -1;
    int m_listener = -1;
    int m_wake[2] = {-1, -1};
    std::string m_lockFile;
    std::atomic<int> m_connections{0};
    std::atomic<int> m_replies{0};
    std::atomic<bool> m_stopping{false};
    std::atomic<bool> m_goingAway{false};
    std::mutex m_mutex;
    std::condition_variable m_goneCondition;
    bool m_gone = false;
    std::atomic<std::uint64_t> m_requested{0};
    std::condition_variable m_passedCondition;
    std::uint64_t m_passed = 0;
    std::thread m_thread;
};
