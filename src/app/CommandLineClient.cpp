/*
 * Turns command-line arguments into a command, sends it as a JSON request over the instance
 * channel and prints the answer. parse() yields either a Command or a finished error text,
 * requestFor() maps the command to JSON, and run() makes the exchange, writing results to `out`
 * and failures to `err`. The result of run() is the exit status. Nothing is remembered between
 * calls, and parse() gets its reader for standard input passed in.
 */
#include "CommandLineClient.h"

#include "AppIntents.h"
#include "CommandLineUsage.h"
#include "InstanceChannel.h"

#include <AppLanguage.h>
#include <TavrinVersion.h>

#include <QFile>
#include <QJsonArray>
#include <QTextStream>

#include <algorithm>
#include <cstdio>
#include <iterator>


namespace {

// These are the words as typed; requestFor() puts the AppIntents::Protocol names into the JSON, so
// the two sets can differ.
const QString kLatest = QStringLiteral("latest");
const QString kSearch = QStringLiteral("search");
const QString kSaveToBoard = QStringLiteral("save-to-board");
const QString kLimitOption = QStringLiteral("--limit");
const QString kNullOptions[] = {QStringLiteral("-0"), QStringLiteral("--null")};
const QString kEndOfOptions = QStringLiteral("--");
const QString kStatusOption = QStringLiteral("--status");
const QString kHelpOptions[] = {QStringLiteral("--help"), QStringLiteral("-h")};
const QString kVersionOption = QStringLiteral("--version");

void printError(QTextStream& err, const QString& description) {
    err << QStringLiteral("Tavrin: ") << description << '\n';
    err.flush();
}

bool isOneOf(const QString& argument, const auto& options) {
    return std::find(std::begin(options), std::end(options), argument) != std::end(options);
}

QString unknownArgument(const QString& argument) {
    const std::string_view key = CommandLineUsage::kUnknownArgument;
    // The argument is filled in after localized(), which therefore gets the same constant text
    // whatever was typed.
    return localized(QString::fromUtf8(key.data(), qsizetype(key.size()))).arg(argument) +
           QLatin1Char('\n') + CommandLineClient::usage();
}

}  // namespace

// True for the three kinds that have a request of their own in requestFor(). The others count as
// not talking, although run() would send them as a show request.
bool CommandLineClient::talksToProgram(const Command& command) {
    return command.kind == Kind::latest || command.kind == Kind::search ||
           command.kind == Kind::saveToBoard;
}

QString CommandLineClient::readStandardInput() {
    QFile input;
    if (!input.open(stdin, QIODevice::ReadOnly)) {
        return {};
    }
    // Reads up to the end of the input, so the call waits until a pipe or terminal closes it.
    // Bytes that are not valid UTF-8 become replacement characters.
    return QString::fromUtf8(input.readAll());
}

QString CommandLineClient::usage() {
    const auto toQString = [](std::string_view text) {
        return QString::fromUtf8(text.data(), qsizetype(text.size()));
    };
    // The first function translates, the second only converts; compose() decides which text goes
    // through which.
    return CommandLineUsage::compose<QString>(
        [&toQString](std::string_view text) { return localized(toQString(text)); }, toQString);
}

QString CommandLineClient::versionLine() {
    return QStringLiteral("Tavrin ") + QString::fromLatin1(TavrinVersion::kVersion);
}

std::variant<CommandLineClient::Command, QString> CommandLineClient::parse(
    const QStringList& arguments, const std::function<QString()>& readStandardInput) {
    Command command;
    if (arguments.isEmpty()) {
        return command;
    }
    const QString& name = arguments.first();
    // These words count only when they stand alone. "latest x" skips this block and ends in the
    // usage text at the bottom, whereas a lone "search" goes on to its own branch and fails there
    // for want of a query.
    if (arguments.size() == 1) {
        if (isOneOf(name, kHelpOptions)) {
            command.kind = Kind::help;
            return command;
        }
        if (name == kVersionOption) {
            command.kind = Kind::version;
            return command;
        }
        if (name == kStatusOption) {
            command.kind = Kind::status;
            return command;
        }
        if (name == kLatest) {
            command.kind = Kind::latest;
            return command;
        }
    }
    if (name == kSearch) {
        command.kind = Kind::search;
        command.limit = AppIntents::kDefaultSearchLimit;
        std::optional<QString> query;
        // Once set, words that look like options are taken as text: "search -- --limit" looks for
        // "--limit".
        bool optionsEnded = false;
        for (qsizetype i = 1; i < arguments.size(); ++i) {
            const QString& argument = arguments[i];
            if (!optionsEnded && argument == kLimitOption) {
                if (i + 1 >= arguments.size()) {
                    return usage();
                }
                bool ok = false;
                // Advancing `i` consumes the value, so "search --limit 3 text" gives limit 3 and
                // query "text". The range is not checked here, since answerRequest() bounds it; a
                // repeated option overwrites the earlier value.
                const int limit = arguments[++i].toInt(&ok);
                if (!ok) {
                    // `i` already points at the value, so the message names "abc" for "--limit
                    // abc".
                    return localized(QStringLiteral("Ungültige Anzahl: %1")).arg(arguments[i]);
                }
                command.limit = limit;
            } else if (!optionsEnded && isOneOf(argument, kNullOptions)) {
                command.nullSeparated = true;
            } else if (!optionsEnded && argument == kEndOfOptions) {
                optionsEnded = true;
            } else if (!query) {
                // The first word that is no known option becomes the query, even one like "--foo".
                // A second such word is a usage error, so a query of several words must be quoted.
                query = argument;
            } else {
                return usage();
            }
        }
        if (!query) {
            return usage();
        }
        command.query = *query;
        return command;
    }
    if (name == kSaveToBoard && (arguments.size() == 2 || arguments.size() == 3)) {
        command.kind = Kind::saveToBoard;
        command.boardName = arguments[1];
        // A missing text or a lone "-" means standard input, which is read only in this case. An
        // empty reader function gives an empty text.
        if (arguments.size() == 3 && arguments[2] != QLatin1String("-")) {
            command.text = arguments[2];
        } else {
            command.text = readStandardInput ? readStandardInput() : QString();
        }
        return command;
    }
    // Tells a known word with the wrong number of arguments from an unknown word. "search" is not
    // listed because its branch above returns in every case.
    const bool known = name == kLatest || name == kSaveToBoard || name == kStatusOption ||
                       name == kVersionOption || isOneOf(name, kHelpOptions);
    return known ? usage() : unknownArgument(name);
}

QJsonObject CommandLineClient::requestFor(const Command& command) {
    namespace P = AppIntents::Protocol;
    switch (command.kind) {
    case Kind::show:
    case Kind::status:
    case Kind::help:
    case Kind::version:
        // Kinds without a request of their own share the show request.
        return {{P::command, P::show}};
    case Kind::latest:
        return {{P::command, P::latest}};
    case Kind::search:
        return {{P::command, P::search}, {P::query, command.query}, {P::limit, command.limit}};
    case Kind::saveToBoard:
        return {{P::command, P::saveToBoard},
                {P::board, command.boardName},
                {P::text, command.text}};
    }
    return {};
}

int CommandLineClient::run(const Command& command, const QString& socketPath, QTextStream& out,
                           QTextStream& err, std::chrono::milliseconds timeout) {
    namespace P = AppIntents::Protocol;
    QJsonObject answer;
    try {
        answer = InstanceChannel::request(socketPath, requestFor(command), timeout);
    } catch (const InstanceChannel::Error& error) {
        printError(err, error.description());
        return kFailure;
    }
    // A missing or non-boolean "ok" reads as false, so a malformed answer fails here too, with the
    // general message if it has no description.
    if (!answer.value(P::ok).toBool()) {
        const QString description = answer.value(P::error).toString();
        printError(err, description.isEmpty()
                            ? localized(QStringLiteral("Tavrin hat ungültig geantwortet."))
                            : description);
        return kFailure;
    }
    switch (command.kind) {
    case Kind::latest:
        out << answer.value(P::text).toString() << '\n';
        break;
    case Kind::search: {
        bool first = true;
        // Anything but an array reads as an empty one: nothing is printed and the status is still
        // success.
        for (const QJsonValue& text : answer.value(P::texts).toArray()) {
            if (command.nullSeparated) {
                // The NUL ends each result, the last included, while the separator line stands
                // only between results. Texts a and b give a, NUL, b, NUL here, but the lines "a",
                // "--", "b" otherwise.
                out << text.toString() << QChar(u'\0');
                continue;
            }
            if (!first) {
                out << kResultSeparator << '\n';
            }
            out << text.toString() << '\n';
            first = false;
        }
        break;
    }
    case Kind::show:
    case Kind::status:
    case Kind::help:
    case Kind::version:
    case Kind::saveToBoard:
        break;
    }
    // QTextStream buffers its output, so it is pushed out before success is returned.
    out.flush();
    return kSuccess;
}
