#include "CommandLineUsage.h"
#include "InstanceLineExchange.h"
#include "InstanceProtocol.h"
#include "InstanceSocketPath.h"

#include <TavrinVersion.h>
#include <nlohmann/json.hpp>

#include <cerrno>
#include <charconv>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>

// `tavrin`: the commands "latest", "search" and "save-to-board" are answered here, with the
// standard library alone, so a script that calls them many times pays neither for loading Qt
// nor the GUI, QML and OCR libraries. "--help", "--version" and the usage errors are printed
// here too: tavrin-app links some 130 libraries, and loading them alone took 0.3 s of CPU
// and, on a busy machine, several seconds before a usage text came. Everything else (no
// argument, "--status", the restart of a running program, a limit that is no plain number)
// replaces this process with tavrin-app beside it, with the same arguments and environment.
// Both give the same texts and statuses for every command line (the client-agreement test).
//
// Output and exit statuses are those of CommandLineClient::run: a result as it is and a line
// feed, search results apart by a line "--" (or each ended by a NUL with -0); errors as one
// "Tavrin: " line on standard error, status 1. This client's own error texts are the German
// ones, as before: a command never had the settings that choose the language.

namespace {

#ifndef TAVRIN_PROGRAM_FILE_NAME
#define TAVRIN_PROGRAM_FILE_NAME "tavrin-app"
#endif
#ifndef TAVRIN_BUNDLE_ID
#define TAVRIN_BUNDLE_ID "app.tavrin.Tavrin"
#endif

constexpr int kSuccess = 0;
constexpr int kFailure = 1;
constexpr int kUsageError = 2;
constexpr int kDefaultSearchLimit = 5;
constexpr std::chrono::milliseconds kTimeout{10'000};

struct Request {
    nlohmann::json object;
    bool search = false;
    bool nullSeparated = false;
};

// "5", "-3": an int, nothing else; none when the program must judge the argument.
std::optional<int> plainInt(const std::string& text) {
    int value = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    if (text.empty() || error != std::errc() || stop != end) return std::nullopt;
    return value;
}

std::string standardInput() {
    return std::string(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
}

// What the client does with a command line: a well-formed command is asked of the running
// program; help, version and usage errors are printed here, as CommandLineClient would (the
// texts from CommandLineUsage, the decision as CommandLineClient::parse makes it); a start,
// "--status" and a limit this client cannot read as a plain number go to the program.
struct Decision {
    enum class Kind { request, help, version, usage, unknownArgument, program };
    Kind kind = Kind::program;
    Request request{};  // request
};

Decision decide(const std::vector<std::string>& arguments) {
    namespace P = InstanceProtocol;
    using Kind = Decision::Kind;
    if (arguments.empty()) return {};
    const std::string& name = arguments.front();
    Decision decision;
    Request& request = decision.request;
    if (arguments.size() == 1) {
        if (name == "--help" || name == "-h") return Decision{.kind = Kind::help};
        if (name == "--version") return Decision{.kind = Kind::version};
        if (name == "--status") return {};
        if (name == "latest") {
            request.object = {{P::kCommand, P::kLatest}};
            decision.kind = Kind::request;
            return decision;
        }
    }
    if (name == "search") {
        int limit = kDefaultSearchLimit;
        std::optional<std::string> query;
        bool optionsEnded = false;
        for (size_t i = 1; i < arguments.size(); ++i) {
            const std::string& argument = arguments[i];
            if (!optionsEnded && argument == "--limit") {
                if (i + 1 >= arguments.size()) return Decision{.kind = Kind::usage};
                const std::optional<int> value = plainInt(arguments[++i]);
                if (!value) return {};
                limit = *value;
            } else if (!optionsEnded && (argument == "-0" || argument == "--null")) {
                request.nullSeparated = true;
            } else if (!optionsEnded && argument == "--") {
                optionsEnded = true;
            } else if (!query) {
                query = argument;
            } else {
                return Decision{.kind = Kind::usage};
            }
        }
        if (!query) return Decision{.kind = Kind::usage};
        request.search = true;
        request.object = {{P::kCommand, P::kSearch}, {P::kQuery, *query}, {P::kLimit, limit}};
        decision.kind = Kind::request;
        return decision;
    }
    if (name == "save-to-board" && (arguments.size() == 2 || arguments.size() == 3)) {
        const std::string text =
            arguments.size() == 3 && arguments[2] != "-" ? arguments[2] : standardInput();
        request.object = {{P::kCommand, P::kSaveToBoard}, {P::kBoard, arguments[1]},
                          {P::kText, text}};
        decision.kind = Kind::request;
        return decision;
    }
    const bool known = name == "latest" || name == "save-to-board" || name == "--status" ||
                       name == "--version" || name == "--help" || name == "-h";
    return Decision{.kind = known ? Kind::usage : Kind::unknownArgument};
}

std::string usage() {
    const auto same = [](std::string_view text) { return std::string(text); };
    return CommandLineUsage::compose<std::string>(same, same);
}

// The usage error's text for the unknown argument `argument`.
std::string unknownArgument(const std::string& argument) {
    std::string text(CommandLineUsage::kUnknownArgument);
    text.replace(text.find("%1"), 2, argument);
    return text + '\n' + usage();
}

int fail(const std::string& description) {
    std::fprintf(stderr, "Tavrin: %s\n", description.c_str());
    return kFailure;
}

std::string failureText(InstanceLineExchange::Failure::Case failureCase) {
    using Case = InstanceLineExchange::Failure::Case;
    switch (failureCase) {
    case Case::notRunning:
        return "Tavrin läuft nicht.";
    case Case::noAnswer:
        return "Tavrin antwortet nicht.";
    case Case::badAnswer:
        break;
    }
    return "Tavrin hat ungültig geantwortet.";
}

std::string socketPath() {
    InstanceSocketPath::Location location;
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime) {
        location.runtimeDirectory = runtime;
    }
    location.uid = ::getuid();
    location.bundleIdentifier = TAVRIN_BUNDLE_ID;
    return InstanceSocketPath::socketPath(location);
}

void write(const std::string& text) {
    std::fwrite(text.data(), 1, text.size(), stdout);
}

int run(const Request& request) {
    namespace P = InstanceProtocol;
    // Bytes that are no UTF-8 become U+FFFD, as the program's own decoding does.
    const std::string line =
        request.object.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + '\n';
    nlohmann::json answer;
    try {
        const std::string path = socketPath();
        answer = nlohmann::json::parse(
            InstanceLineExchange::exchange(path, line, kTimeout, P::kMaxAnswerBytes), nullptr,
            false);
    } catch (const InstanceSocketPath::NoSafeFolder& failure) {
        return fail(std::string("Für die Verbindung zu Tavrin gibt es keinen sicheren Ordner. ") +
                    failure.what());
    } catch (const InstanceLineExchange::Failure& failure) {
        return fail(failureText(failure.failureCase));
    }
    if (!answer.is_object()) {
        return fail(failureText(InstanceLineExchange::Failure::Case::badAnswer));
    }
    const auto ok = answer.find(P::kOk);
    if (ok == answer.end() || !ok->is_boolean() || !ok->get<bool>()) {
        const auto error = answer.find(P::kError);
        const bool described = error != answer.end() && error->is_string() &&
                               !error->get_ref<const std::string&>().empty();
        return fail(described ? error->get<std::string>()
                              : failureText(InstanceLineExchange::Failure::Case::badAnswer));
    }
    const auto stringOf = [](const nlohmann::json& value) {
        return value.is_string() ? value.get<std::string>() : std::string();
    };
    const std::string& command = request.object.at(P::kCommand).get_ref<const std::string&>();
    if (command == P::kLatest) {
        const auto text = answer.find(P::kText);
        write((text == answer.end() ? std::string() : stringOf(*text)) + '\n');
    } else if (request.search) {
        const auto texts = answer.find(P::kTexts);
        bool first = true;
        if (texts != answer.end() && texts->is_array()) {
            for (const nlohmann::json& text : *texts) {
                if (request.nullSeparated) {
                    write(stringOf(text));
                    std::fputc('\0', stdout);
                    continue;
                }
                if (!first) write("--\n");
                write(stringOf(text) + '\n');
                first = false;
            }
        }
    }
    std::fflush(stdout);
    return kSuccess;
}

// The program in the folder of this executable (symbolic links to it followed).
std::string programBeside() {
    char self[PATH_MAX];
    const ssize_t length = ::readlink("/proc/self/exe", self, sizeof self - 1);
    if (length <= 0) return TAVRIN_PROGRAM_FILE_NAME;
    const std::string path(self, static_cast<size_t>(length));
    const size_t slash = path.rfind('/');
    return path.substr(0, slash == std::string::npos ? 0 : slash + 1) + TAVRIN_PROGRAM_FILE_NAME;
}

int startProgram(char** argv) {
    const std::string program = programBeside();
    ::execv(program.c_str(), argv);
    return fail(program + ": " + std::strerror(errno));
}

}  // namespace

int main(int argc, char** argv) {
    using Kind = Decision::Kind;
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    const Decision decision = decide(arguments);
    switch (decision.kind) {
    case Kind::request:
        return run(decision.request);
    case Kind::help:
        write(usage() + '\n');
        return kSuccess;
    case Kind::version:
        write(std::string("Tavrin ") + TavrinVersion::kVersion + '\n');
        return kSuccess;
    case Kind::usage:
        std::fprintf(stderr, "%s\n", usage().c_str());
        return kUsageError;
    case Kind::unknownArgument:
        std::fprintf(stderr, "%s\n", unknownArgument(arguments.front()).c_str());
        return kUsageError;
    case Kind::program:
        break;
    }
    return startProgram(argv);
}
