#pragma once

#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <chrono>
#include <functional>
#include <optional>
#include <variant>

class QTextStream;

// The command-line side of the program's actions for other programs:
//
//   tavrin                               start, or show the program that already runs
//   tavrin latest                        print the latest text clip
//   tavrin search QUERY [--limit N]      print up to N found clips (default 5, 1 to 50)
//   tavrin save-to-board BOARD [TEXT]    save TEXT (or standard input) on the board
//
// A command talks to the running program over the instance channel; it never opens the
// database itself. Results go to the output stream as they are, each followed by a line feed;
// errors go to the error stream as one "Tavrin: " line.
class CommandLineClient {
public:
    enum class Kind { show, latest, search, saveToBoard };

    struct Command {
        Kind kind = Kind::show;
        QString query;                // search
        int limit = 5;                // search, as given; clamped by the program
        QString boardName;            // saveToBoard
        QString text;                 // saveToBoard

        bool operator==(const Command& other) const = default;
    };

    // Exit statuses.
    static constexpr int kSuccess = 0;
    static constexpr int kFailure = 1;
    static constexpr int kUsageError = 2;

    // Whether the program's arguments (program name excluded) name a command, so the
    // program runs as a client and not as the tray application.
    static bool isCommand(const QStringList& arguments);

    // Reads the arguments after the program name. `readStandardInput` supplies the text of
    // save-to-board when it is missing or "-"; it is called at most once. Gives the command,
    // or the usage error to print.
    static std::variant<Command, QString> parse(const QStringList& arguments,
                                                const std::function<QString()>& readStandardInput);
    // All of standard input as UTF-8 (for parse()).
    static QString readStandardInput();
    // The usage line.
    static QString usage();

    // The request object for `command`.
    static QJsonObject requestFor(const Command& command);

    // Sends `command` to the program listening on `socketPath` and prints the result. Returns
    // the exit status.
    static int run(const Command& command, const QString& socketPath, QTextStream& out,
                   QTextStream& err,
                   std::chrono::milliseconds timeout = std::chrono::milliseconds(10'000));
};
