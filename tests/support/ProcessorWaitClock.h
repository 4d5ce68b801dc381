#pragma once

// A clock for waits on other threads and processes (a scripted X selection owner, the X server):
// it runs at a steady clock's pace less the time the watched threads spent runnable but waiting
// for a processor meanwhile (Linux's per-thread scheduler statistics, the second field of
// schedstat), so that on a loaded machine it counts what those threads took themselves, not how
// long the machine kept them from running. The kernel adds a wait to the statistics only once
// the thread runs again, so the clock also stands still from one reading to the next when a
// watched thread is runnable at the later one: the wait that thread may be in counts before it
// ends, and so does the time of a thread that the machine charges as running while it makes no
// progress (its virtual processor held up by the host). It moves only when read, never backwards
// and never faster than the steady clock; where the kernel keeps no statistics it runs with the
// steady clock. Thread-safe; header-only, POSIX and /proc.

#include <dirent.h>
#include <sys/types.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

class ProcessorWaitClock {
public:
    using TimePoint = std::chrono::steady_clock::time_point;

    // Watches thread `thread` of process `process` from now on.
    void watchThread(pid_t process, pid_t thread) {
        const std::lock_guard lock(m_mutex);
        m_threads.emplace_back(process, thread);
        update();
    }
    // Watches every thread of `process` from now on, those it starts later included.
    void watchProcess(pid_t process) {
        const std::lock_guard lock(m_mutex);
        m_processes.push_back(process);
        update();
    }

    TimePoint now() {
        const std::lock_guard lock(m_mutex);
        const bool runnable = update();
        const TimePoint real = std::chrono::steady_clock::now();
        const std::chrono::nanoseconds waited = waitedLocked();
        if (m_value == TimePoint{}) {
            m_value = real;
        } else if (!runnable) {
            const std::chrono::nanoseconds passed = real - m_lastReal;
            const std::chrono::nanoseconds newWait = waited - m_lastWaited;
            if (passed > newWait) {
                m_value += passed - newWait;
            }
        }
        m_lastReal = real;
        m_lastWaited = waited;
        return m_value;
    }

    // How long the watched threads have waited for a processor since they were first watched,
    // in all.
    std::chrono::nanoseconds waited() const {
        const std::lock_guard lock(m_mutex);
        return waitedLocked();
    }

private:
    struct Queued {
        long long first = 0;   // ns, when first seen
        long long latest = 0;  // ns, when last seen (kept once the thread has ended)
    };

    // The run-queue wait of one thread, in nanoseconds, and whether it is runnable (running or
    // waiting for a processor); a wait of -1 when it cannot be read (the thread ended, or the
    // kernel keeps no statistics).
    static std::pair<long long, bool> queuedNs(pid_t process, pid_t thread) {
        const std::string folder =
            "/proc/" + std::to_string(process) + "/task/" + std::to_string(thread) + "/";
        long long queued = -1;
        if (FILE* file = std::fopen((folder + "schedstat").c_str(), "r")) {
            unsigned long long running = 0;
            unsigned long long waited = 0;
            if (std::fscanf(file, "%llu %llu", &running, &waited) == 2) {
                queued = static_cast<long long>(waited);
            }
            std::fclose(file);
        }
        bool runnable = false;
        if (FILE* file = std::fopen((folder + "stat").c_str(), "r")) {
            char line[1024] = "";
            const std::size_t size = std::fread(line, 1, sizeof line - 1, file);
            std::fclose(file);
            line[size] = '\0';
            // The state follows the name, which is in parentheses and may hold anything.
            const char* close = std::strrchr(line, ')');
            runnable = close != nullptr && close[1] == ' ' && close[2] == 'R';
        }
        return {queued, runnable};
    }

    // Takes the thread's wait; says whether it is runnable.
    bool take(pid_t process, pid_t thread) {
        const auto [queued, runnable] = queuedNs(process, thread);
        if (queued < 0) {
            return false;
        }
        const auto [entry, added] = m_queued.try_emplace({process, thread}, Queued{queued, queued});
        entry->second.latest = queued;
        return runnable;
    }

    // Takes the waits of all watched threads; says whether one of them is runnable.
    bool update() {
        bool runnable = false;
        for (const auto& [process, thread] : m_threads) {
            runnable = take(process, thread) || runnable;
        }
        for (const pid_t process : m_processes) {
            const std::string folder = "/proc/" + std::to_string(process) + "/task";
            DIR* tasks = opendir(folder.c_str());
            if (tasks == nullptr) {
                continue;
            }
            while (const dirent* task = readdir(tasks)) {
                if (task->d_name[0] != '.') {
                    runnable = take(process, static_cast<pid_t>(std::stol(task->d_name))) ||
                               runnable;
                }
            }
            closedir(tasks);
        }
        return runnable;
    }

    std::chrono::nanoseconds waitedLocked() const {
        long long sum = 0;
        for (const auto& [id, queued] : m_queued) {
            sum += queued.latest - queued.first;
        }
        return std::chrono::nanoseconds(sum);
    }

    mutable std::mutex m_mutex;
    std::vector<std::pair<pid_t, pid_t>> m_threads;
    std::vector<pid_t> m_processes;
    std::map<std::pair<pid_t, pid_t>, Queued> m_queued;
    TimePoint m_value{};  // the clock's time when last asked
    TimePoint m_lastReal{};
    std::chrono::nanoseconds m_lastWaited{0};
};
