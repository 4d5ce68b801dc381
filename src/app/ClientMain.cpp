#include "CommandLineClient.h"
#include "InstanceChannel.h"

#include <QString>
#include <QStringList>
#include <QTextStream>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>

// `tavrin`: the commands ("latest", "search", "save-to-board"), "--help", "--version" and usage
// errors are handled here, with QtCore alone, so a script calling it many times does not pay
// for loading the GUI, QML and OCR libraries. Everything else (no argument, "--status", the
// restart of a running program) replaces this process with the program beside it, with the
// same arguments and environment.

namespace {

#ifndef TAVRIN_PROGRAM_FILE_NAME
#define TAVRIN_PROGRAM_FILE_NAME "tavrin-app"
#endif

void printLine(std::FILE* stream, const QString& line) {
    std::fprintf(stream, "%s\n", line.toUtf8().constData());
    std::fflush(stream);
}

// The program in the folder of this executable (symbolic links to it followed).
std::string programBeside() {
    char self[PATH_MAX];
    const ssize_t length = ::readlink("/proc/self/exe", self, sizeof self - 1);
    if (length <= 0) return TAVRIN_PROGRAM_FILE_NAME;
    std::string path(self, static_cast<size_t>(length));
    const size_t slash = path.rfind('/');
    return path.substr(0, slash == std::string::npos ? 0 : slash + 1) + TAVRIN_PROGRAM_FILE_NAME;
}

int startProgram(char** argv) {
    const std::string program = programBeside();
    ::execv(program.c_str(), argv);
    std::fprintf(stderr, "Tavrin: %s: %s\n", program.c_str(), std::strerror(errno));
    return CommandLineClient::kFailure;
}

}  // namespace

int main(int argc, char** argv) {
    using Kind = CommandLineClient::Kind;
    QStringList arguments;
    for (int i = 1; i < argc; ++i) arguments.append(QString::fromLocal8Bit(argv[i]));
    const auto parsed = CommandLineClient::parse(arguments, CommandLineClient::readStandardInput);
    if (const QString* usageError = std::get_if<QString>(&parsed)) {
        printLine(stderr, *usageError);
        return CommandLineClient::kUsageError;
    }
    const CommandLineClient::Command& command = std::get<CommandLineClient::Command>(parsed);
    if (command.kind == Kind::help) {
        printLine(stdout, CommandLineClient::usage());
        return CommandLineClient::kSuccess;
    }
    if (command.kind == Kind::version) {
        printLine(stdout, CommandLineClient::versionLine());
        return CommandLineClient::kSuccess;
    }
    if (!CommandLineClient::talksToProgram(command)) return startProgram(argv);
    QTextStream out(stdout);
    QTextStream err(stderr);
    try {
        return CommandLineClient::run(command, InstanceChannel::socketPath(), out, err);
    } catch (const TavrinError& error) {
        err << QStringLiteral("Tavrin: ") << error.description() << Qt::endl;
        return CommandLineClient::kFailure;
    }
}
