#pragma once

#include <chrono>
#include <cstddef>
#include <stdexcept>
#include <string>

// The client's half of the instance channel's wire, in the standard library alone: connect to
// the Unix socket, send one request line, read one answer line. Shared by
// InstanceChannel::request and the command-line client, which links no Qt.
namespace InstanceLineExchange {

class Failure : public std::runtime_error {
public:
    enum class Case {
        notRunning,  // nobody listens on the socket (or its backlog stayed full)
        noAnswer,    // no answer in time, or the line was closed before it ended
        badAnswer,   // the answer line grew past the longest allowed
    };
    Failure(Case failureCase, const std::string& detail = {})
        : std::runtime_error(detail), failureCase(failureCase) {}
    Case failureCase;
};

// Sends `line` (its line feed included) to the program on `path` and gives the answer line
// without its line feed. Each wait for the socket lasts at most `timeout`. Throws Failure.
std::string exchange(const std::string& path, const std::string& line,
                     std::chrono::milliseconds timeout, std::size_t maxAnswerBytes);

}  // namespace InstanceLineExchange
