#include "CommandLineClient.h"

#include "AppIntents.h"
#include "InstanceChannel.h"

#include <AppLanguage.h>

#include <QFile>
#include <QJsonArray>
#include <QTextStream>

#include <cstdio>

namespace {

const QString kLatest = QStringLiteral("latest");
const QString kSearch = QStringLiteral("search");
const QString kSaveToBoard = QStringLiteral("save-to-board");
const QString kLimitOption = QStringLiteral("--limit");

void printError(QTextStream& err, const QString& description) {
    err << QStringLiteral("Tavrin: ") << description << '\n';
    err.flush();
}

}  // namespace

bool CommandLineClient::isCommand(const QStringList& arguments) {
    return !arguments.isEmpty() &&
           (arguments.first() == kLatest || arguments.first() == kSearch ||
            arguments.first() == kSaveToBoard);
}

QString CommandLineClient::readStandardInput() {
    QFile input;
    if (!input.open(stdin, QIODevice::ReadOnly)) {
        return {};
    }
    return QString::fromUtf8(input.readAll());
}

QString CommandLineClient::usage() {
    return localized(QStringLiteral("Aufruf: tavrin [latest | search SUCHBEGRIFF [--limit N] | "
                                    "save-to-board BOARD [TEXT]]"));
}

std::variant<CommandLineClient::Command, QString> CommandLineClient::parse(
    const QStringList& arguments, const std::function<QString()>& readStandardInput) {
    Command command;
    if (arguments.isEmpty()) {
        return command;
    }
    const QString& name = arguments.first();
    if (name == kLatest && arguments.size() == 1) {
        command.kind = Kind::latest;
        return command;
    }
    if (name == kSearch) {
        command.kind = Kind::search;
        command.limit = AppIntents::kDefaultSearchLimit;
        std::optional<QString> query;
        for (qsizetype i = 1; i < arguments.size(); ++i) {
            if (arguments[i] == kLimitOption) {
                if (i + 1 >= arguments.size()) {
                    return usage();
                }
                bool ok = false;
                const int limit = arguments[++i].toInt(&ok);
                if (!ok) {
                    return localized(QStringLiteral("Ungültige Anzahl: %1")).arg(arguments[i]);
                }
                command.limit = limit;
            } else if (!query) {
                query = arguments[i];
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
        if (arguments.size() == 3 && arguments[2] != QLatin1String("-")) {
            command.text = arguments[2];
        } else {
            command.text = readStandardInput ? readStandardInput() : QString();
        }
        return command;
    }
    return usage();
}

QJsonObject CommandLineClient::requestFor(const Command& command) {
    namespace P = AppIntents::Protocol;
    switch (command.kind) {
    case Kind::show:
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
    case Kind::search:
        for (const QJsonValue& text : answer.value(P::texts).toArray()) {
            out << text.toString() << '\n';
        }
        break;
    case Kind::show:
    case Kind::saveToBoard:
        break;
    }
    out.flush();
    return kSuccess;
}
