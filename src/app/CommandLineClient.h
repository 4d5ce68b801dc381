#pragma once

#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <chrono>
#include <functional>
#include <optional>
#include <variant>

class QTextStream;

// The command line of `tavrin` (usage() prints it):
//
//   tavrin                               start, or show the program that already runs
//   tavrin --status                      open the history, say where it is, end
//   tavrin latest                        print the latest text clip
//   tavrin search QUERY [--limit N] [-0|--null]
//                                        print up to N found clips (default 5, 1 to 50)
//   tavrin save-to-board BOARD [TEXT]    save TEXT (or standard input) on the board
//   tavrin --help | -h                   print the usage
//   tavrin --version                     print "Tavrin <version>"
//
// Anything else is a usage error (exit status 2) and starts nothing. Parsing needs no
// application object.
//
// A command talks to the running program over the instance channel; it never opens the
// database itself. A result goes to the output stream as it is, followed by a line feed; the
// results of a search are separated by a line "--" (kResultSeparator), or each ended by a NUL
// with -0, so clips of several lines stay apart. Errors go to the error stream as one
// "Tavrin: " line.
class CommandLineClient {
public:
    enum class Kind { show, status, help, version, latest, search, saveToBoard };

    struct Command {
        Kind kind = Kind::show;
        QString query;                // search
        int limit = 5;                // search, as given; clamped by the program
        bool nullSeparated = false;   // search: each result ended by a NUL
        QString boardName;            // saveToBoard
        QString text;                 // saveToBoard

        bool operator==(const Command& other) const = default;
    };

    // The line between two search results in the default output.
    static inline const QString kResultSeparator = QStringLiteral("--");

    // Exit statuses.
    static constexpr int kSuccess = 0;
    static constexpr int kFailure = 1;
    static constexpr int kUsageError = 2;

    // Whether `command` is answered over the instance channel (latest, search,
    // save-to-board), so the program runs as a client and not as the tray application.
    static bool talksToProgram(const Command& command);

    // Reads the arguments after the program name. `readStandardInput` supplies the text of
    // save-to-board when it is missing or "-"; it is called at most once. Gives the command,
    // or the usage error to print.
    static std::variant<Command, QString> parse(const QStringList& arguments,
                                                const std::function<QString()>& readStandardInput);
    // All of standard input as UTF-8 (for parse()).
    static QString readStandardInput();
    // The usage: one line per form of the command line, in the interface language.
    static QString usage();
    // "Tavrin <version>".
    static QString versionLine();

    // The request object for `command`.
    static QJsonObject requestFor(const Command& command);

    // Sends `command` to the program listening on `socketPath` and prints the result. Returns
    // the exit status.
    static int run(const Command& command, const QString& socketPath, QTextStream& out,
                   QTextStream& err,
                   std::chrono::milliseconds timeout = std::chrono::milliseconds(10'000));
};
