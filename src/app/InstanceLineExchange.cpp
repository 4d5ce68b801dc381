/*
 * Carries out one request and one answer over a fresh Unix socket. The socket is non-blocking
 * throughout: sending and receiving are tried first, and poll() is entered only when the kernel
 * reports that it would have to wait. A descriptor guard closes the connection on return and on a
 * thrown Failure alike.
 */
#include "InstanceLineExchange.h"

#include <cerrno>
#include <cstring>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace InstanceLineExchange {

namespace {

using Case = Failure::Case;

// Closes its descriptor when it goes.
struct Descriptor {
    explicit Descriptor(int descriptor) : fd(descriptor) {}
    // A copy would close the same descriptor number twice, and by then the number could belong to
    // another open file.
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor() {
        if (fd >= 0) ::close(fd);
    }
    int fd;
};

// Waits until `fd` is ready for `events`; false on time-out or failure.
bool waitFor(int fd, short events, int waitMs) {
    pollfd entry{fd, events, 0};
    for (;;) {
        const int ready = ::poll(&entry, 1, waitMs);
        // A hang-up or socket error also counts as ready; the send() or recv() that follows then
        // reports it.
        if (ready > 0) return true;
        if (ready == 0 || errno != EINTR) return false;
    }
}

// A non-blocking socket connected to `path`. A full backlog (EAGAIN) is tried again until
// `timeout` has passed; a path nobody listens on fails at once.
int connectTo(const std::string& path, std::chrono::milliseconds timeout) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The path must leave room for the zero byte that ends it, which the zeroed structure
    // supplies. With the 108 bytes Linux gives sun_path, the longest path is 107 bytes.
    if (path.empty() || path.size() >= sizeof address.sun_path) throw Failure(Case::notRunning);
    std::memcpy(address.sun_path, path.data(), path.size());
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        if (fd < 0) throw Failure(Case::notRunning, std::strerror(errno));
        int result;
        do {
            result = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
        } while (result != 0 && errno == EINTR);
        if (result == 0) return fd;
        // Kept before close(), which may change errno. Each new attempt starts with a new socket.
        const int error = errno;
        ::close(fd);
        if (error != EAGAIN || std::chrono::steady_clock::now() >= deadline) {
            throw Failure(Case::notRunning);
        }
        ::usleep(5'000);
    }
}

}  // namespace

std::string exchange(const std::string& path, const std::string& line,
                     std::chrono::milliseconds timeout, std::size_t maxAnswerBytes) {
    const int waitMs = static_cast<int>(timeout.count());
    const Descriptor socket(connectTo(path, timeout));
    std::size_t sent = 0;
    while (sent < line.size()) {
        // MSG_NOSIGNAL makes a connection closed by the peer show up as an error here; without it
        // SIGPIPE could end the process. A call may take only part of the line, so `sent` marks
        // where the next one goes on.
        const ssize_t written =
            ::send(socket.fd, line.data() + sent, line.size() - sent, MSG_NOSIGNAL);
        if (written > 0) {
            sent += static_cast<std::size_t>(written);
        } else if (written < 0 && errno == EINTR) {
            continue;
        } else if (written < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            if (!waitFor(socket.fd, POLLOUT, waitMs)) throw Failure(Case::noAnswer);
        } else {
            throw Failure(Case::noAnswer);
        }
    }
    std::string answer;
    char chunk[64 * 1024];
    for (;;) {
        const ssize_t got = ::recv(socket.fd, chunk, sizeof chunk, 0);
        if (got > 0) {
            // The bytes already held contain no line feed, so only the new chunk is searched and a
            // long answer is not scanned again from its start.
            const std::size_t searchFrom = answer.size();
            answer.append(chunk, static_cast<std::size_t>(got));
            const std::size_t end = answer.find('\n', searchFrom);
            if (end != std::string::npos) {
                answer.resize(end);
                return answer;
            }
            // Checked after each chunk, so an unfinished answer grows past the limit by at most
            // one chunk of 64 KiB before it is given up.
            if (answer.size() > maxAnswerBytes) throw Failure(Case::badAnswer);
        } else if (got < 0 && errno == EINTR) {
            continue;
        } else if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            if (!waitFor(socket.fd, POLLIN, waitMs)) throw Failure(Case::noAnswer);
        } else {
            // Closed before the line ended, or failed.
            throw Failure(Case::noAnswer);
        }
    }
}

}  // namespace InstanceLineExchange
