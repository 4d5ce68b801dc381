// The command line against the real program with a history of 100,000 clips, on a private
// desktop (X server, window manager, tray host, keyring; tests/scripts/with-desktop.sh, which
// this program starts itself in when TAVRIN_BENCH_DESKTOP is not set):
//
//   - start to first answer: from starting `tavrin` until the program answers "latest" on its
//     instance channel (asked in-process every 2 ms), over three starts;
//   - start to first search: the same until it answers a search for WORD (limit 5), over three
//     starts: the search index is still being built then; and the same for queries that the
//     newest clips do not answer, so that every clip is looked at first: a word only one of the
//     oldest clips holds, a word no clip holds, three words of one clip in the middle;
//   - `tavrin latest` and `tavrin search WORD --limit 5`: wall time of the real client process
//     from spawn to exit, min/median/max over 20 runs;
//   - the same commands given to tavrin-app, the full program acting as its own client: what
//     every command cost before the client was split off;
//   - /bin/true and an in-process request: the floor of a process and of the answer itself;
//   - memory of a fresh start, the only Tavrin on its display: resident (RSS) and proportional
//     (PSS) set idle once the start-up work is done, after a `tavrin search` and after the panel
//     was shown, each with the mappings that hold most of it (a file by its name, the heap,
//     anonymous memory).
//
// Plain output, no Google Benchmark: every figure is a whole process.
//
// Usage: bench_command_line [--clips N] [--memory]   (default 100,000 clips; --memory measures
// only the memory)
// With TAVRIN_BENCH_PROGRAMS set to a folder, the tavrin and tavrin-app found there are measured
// instead of this build's.
#include "BenchProgram.h"
#include "BenchRelaunch.h"

#include <InstanceChannel.h>

#include <QCoreApplication>
#include <QFile>
#include <QJsonObject>

#include <algorithm>
#include <chrono>
#include <map>
#include <csignal>
#include <cstdio>
#include <random>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
int g_clips = 100'000;
constexpr int kRuns = 20;
constexpr int kStarts = 3;
const QString kWord = QStringLiteral("Rechnung");
// Longer than any word of the vocabulary: only clip 3 holds the first, none the second.
const QString kOldestWord = QStringLiteral("Quittungsbeleg");
const QString kAbsentWord = QStringLiteral("Kontoauszug");
QString g_threeWords;  // three words of the clip in the middle

double millisecondsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// g_clips texts of 50-300 bytes (a fifth of 1-4 KB) from a vocabulary of 5,000 words; one in 100
// holds kWord, clip 3 kOldestWord.
void fillHistory() {
    std::mt19937_64 random(42);
    std::vector<QString> vocabulary;
    for (int i = 0; i < 5000; ++i) {
        QString word;
        for (int letters = 3 + int(random() % 8); letters > 0; --letters) {
            word += QLatin1Char(char('a' + random() % 26));
        }
        vocabulary.push_back(word);
    }
    writeProgramHistory(g_clips, [&](int i) {
        const int bytes = (i % 5 == 0) ? 1024 + int(random() % 3072) : 50 + int(random() % 250);
        QString text = (i % 100 == 0) ? kWord : QString();
        while (text.size() < bytes) {
            const double u = double(random() % 10'000) / 10'000.0;
            if (!text.isEmpty()) text += QLatin1Char(' ');
            text += vocabulary[size_t(u * u * u * double(vocabulary.size()))];
        }
        if (i == 3) text += QLatin1Char(' ') + kOldestWord;
        if (i == g_clips / 2)
            g_threeWords = text.split(QLatin1Char(' ')).mid(1, 3).join(QLatin1Char(' '));
        return text;
    });
}

void report(const char* label, std::vector<double> times) {
    std::sort(times.begin(), times.end());
    std::printf("%-44s min %7.2f  median %7.2f  max %7.2f ms\n", label, times.front(),
                times[times.size() / 2], times.back());
}

void measureCommand(const char* label, const std::vector<std::string>& command) {
    std::vector<double> times;
    for (int run = 0; run < kRuns; ++run) {
        const auto start = Clock::now();
        const int status = waitForProgram(spawnProgram(command, true));
        times.push_back(millisecondsSince(start));
        if (status != 0) {
            std::printf("%s: exit status %d\n", label, status);
            return;
        }
    }
    report(label, times);
}

// Starts the program; gives its process id and the time until it answered `request`.
std::pair<pid_t, double> startProgram(const std::string& program, const QString& socket,
                                      const QJsonObject& request) {
    const auto start = Clock::now();
    const pid_t pid = spawnProgram({program}, true);
    while (millisecondsSince(start) < 60'000) {
        try {
            const QJsonObject answer =
                InstanceChannel::request(socket, request, std::chrono::milliseconds(30'000));
            if (answer.value(QStringLiteral("ok")).toBool()) return {pid, millisecondsSince(start)};
        } catch (const InstanceChannel::Error&) {
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return {pid, -1};
}

struct Resident {
    double rss = 0;  // MB
    double pss = 0;  // MB
};

// What a mapping of /proc/PID/smaps counts under: a file by its name, a named region ("[heap]",
// "[stack]") as it stands, memory of no name as "[anon]".
QByteArray mappingGroup(const QByteArray& header) {
    // address perms offset device inode [name]: the name follows the fifth field.
    qsizetype at = 0;
    for (int field = 0; field < 5; ++field) {
        while (at < header.size() && header.at(at) == ' ') ++at;
        while (at < header.size() && header.at(at) != ' ') ++at;
    }
    const QByteArray name = header.mid(at).trimmed();
    if (name.isEmpty()) return QByteArrayLiteral("[anon]");
    if (name.startsWith('[')) return name;
    return name.mid(name.lastIndexOf('/') + 1);
}

// Reads /proc/PID/smaps; prints the whole and the largest groups by PSS.
void reportMemory(pid_t pid, const char* moment) {
    QFile smaps(QStringLiteral("/proc/%1/smaps").arg(pid));
    if (!smaps.open(QIODevice::ReadOnly)) {
        std::printf("memory %s: /proc/%d/smaps unreadable\n", moment, int(pid));
        return;
    }
    std::map<QByteArray, Resident> groups;
    Resident whole;
    QByteArray group;
    for (const QByteArray& line : smaps.readAll().split('\n')) {
        const qsizetype colon = line.indexOf(':');
        const bool field = colon > 0 && line.indexOf(' ') > colon;
        if (!field) {
            if (!line.isEmpty()) group = mappingGroup(line);
            continue;
        }
        const double megabytes = line.mid(colon + 1).simplified().split(' ').first().toDouble() /
                                 1024.0;
        if (line.startsWith("Rss:")) {
            groups[group].rss += megabytes;
            whole.rss += megabytes;
        } else if (line.startsWith("Pss:")) {
            groups[group].pss += megabytes;
            whole.pss += megabytes;
        }
    }
    std::printf("memory %s: RSS %.1f MB, PSS %.1f MB\n", moment, whole.rss, whole.pss);
    std::vector<std::pair<QByteArray, Resident>> largest(groups.begin(), groups.end());
    std::sort(largest.begin(), largest.end(),
              [](const auto& a, const auto& b) { return a.second.pss > b.second.pss; });
    Resident rest;
    for (size_t i = 0; i < largest.size(); ++i) {
        if (i < 16 && largest[i].second.pss >= 0.5) {
            std::printf("  %-40s RSS %7.1f  PSS %7.1f MB\n", largest[i].first.constData(),
                        largest[i].second.rss, largest[i].second.pss);
        } else {
            rest.rss += largest[i].second.rss;
            rest.pss += largest[i].second.pss;
        }
    }
    std::printf("  %-40s RSS %7.1f  PSS %7.1f MB\n", "(the rest)", rest.rss, rest.pss);
}

// A fresh start: idle once its delayed start-up work (index, warm-ups) is done, after a search
// by the real client, after the panel was shown.
bool measureMemory(const std::string& client, const QString& socket, const std::string& word) {
    const QJsonObject latest{{QStringLiteral("command"), QStringLiteral("latest")}};
    const auto [pid, answeredAfter] = startProgram(client, socket, latest);
    if (answeredAfter < 0) return false;
    std::this_thread::sleep_for(std::chrono::seconds(8));
    reportMemory(pid, "idle after start");
    waitForProgram(spawnProgram({client, "search", word, "--limit", "5"}, true));
    std::this_thread::sleep_for(std::chrono::seconds(2));
    reportMemory(pid, "after tavrin search");
    InstanceChannel::request(socket, {{QStringLiteral("command"), QStringLiteral("show")}});
    std::this_thread::sleep_for(std::chrono::seconds(3));
    reportMemory(pid, "after the panel was shown");
    stopProgram(pid);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("TAVRIN_BENCH_DESKTOP")) {
        ::setenv("TAVRIN_BENCH_DESKTOP", "1", 1);
        return runAgainUnder(TAVRIN_DESKTOP_SCRIPT, argc, argv, "bench_command_line");
    }
    ::setenv("QT_QPA_PLATFORM", "xcb", 1);
    QCoreApplication app(argc, argv);
    const QStringList options = app.arguments();
    const qsizetype clipsAt = options.indexOf(QStringLiteral("--clips"));
    if (clipsAt > 0 && clipsAt + 1 < options.size())
        g_clips = std::max(1000, options.at(clipsAt + 1).toInt());
    const bool memoryOnly = options.contains(QStringLiteral("--memory"));
    // Another build's programs, for a comparison: TAVRIN_BENCH_PROGRAMS names their folder.
    const QString otherBuild = qEnvironmentVariable("TAVRIN_BENCH_PROGRAMS");
    const std::string client =
        otherBuild.isEmpty() ? TAVRIN_CLIENT : (otherBuild + QStringLiteral("/tavrin")).toStdString();
    const std::string program = otherBuild.isEmpty()
                                    ? TAVRIN_APP
                                    : (otherBuild + QStringLiteral("/tavrin-app")).toStdString();
    const std::string word = kWord.toStdString();
    try {
        const auto fillStart = Clock::now();
        fillHistory();
        std::printf("history of %d clips made in %.0f ms\n", g_clips, millisecondsSince(fillStart));
        const QString socket = InstanceChannel::socketPath();
        if (memoryOnly) return measureMemory(client, socket, word) ? 0 : 1;
        pid_t pid = -1;
        const QJsonObject latest{{QStringLiteral("command"), QStringLiteral("latest")}};
        const auto search = [](const QString& query) {
            return QJsonObject{{QStringLiteral("command"), QStringLiteral("search")},
                               {QStringLiteral("query"), query},
                               {QStringLiteral("limit"), 5}};
        };
        const std::vector<std::pair<QJsonObject, QString>> firstRequests = {
            {latest, QStringLiteral("answer")},
            {search(kWord), QStringLiteral("search")},
            {search(kOldestWord), QStringLiteral("search, a word of the oldest clips")},
            {search(kAbsentWord), QStringLiteral("search, a word of no clip")},
            {search(g_threeWords), QStringLiteral("search, three words")}};
        for (const auto& [request, label] : firstRequests) {
            for (int start = 0; start < kStarts; ++start) {
                if (pid > 0) stopProgram(pid);
                const auto [started, answeredAfter] = startProgram(client, socket, request);
                pid = started;
                std::printf("start to first %s (start %d): %.0f ms\n",
                            label.toUtf8().constData(), start + 1, answeredAfter);
                if (answeredAfter < 0) return 1;
            }
        }
        // Let the start-up work behind the first answer settle before timing the commands.
        std::this_thread::sleep_for(std::chrono::seconds(3));
        measureCommand("/bin/true (what any process costs here)", {"/bin/true"});
        {
            std::vector<double> times;
            const QJsonObject latest{{QStringLiteral("command"), QStringLiteral("latest")}};
            for (int run = 0; run < kRuns; ++run) {
                const auto begin = Clock::now();
                InstanceChannel::request(socket, latest);
                times.push_back(millisecondsSince(begin));
            }
            report("request latest (in-process, no new process)", times);
        }
        measureCommand("tavrin latest", {client, "latest"});
        measureCommand("tavrin search WORD --limit 5", {client, "search", word, "--limit", "5"});
        measureCommand("tavrin-app latest (full program)", {program, "latest"});
        measureCommand("tavrin-app search WORD --limit 5 (full)",
                       {program, "search", word, "--limit", "5"});
        stopProgram(pid);
        if (!measureMemory(client, socket, word)) return 1;
    } catch (const TavrinError& error) {
        std::printf("bench_command_line: %s\n", error.description().toUtf8().constData());
        return 1;
    }
    return 0;
}
