#pragma once

// Top-level windows coming on screen as another X client sees them, for the benchmarks that
// time a window from outside the program that shows it.

#include <xcb/damage.h>
#include <xcb/xcb.h>

#include <poll.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <thread>
#include <vector>

// Top-level windows' MapNotify (of managed windows), Expose and drawing (DAMAGE) as another X
// client receives them, on a connection and thread of its own, stamped when they arrive (the
// program's main thread may be busy then).
class MapWatch {
public:
    using Clock = std::chrono::steady_clock;

    ~MapWatch() { stop(); }

    bool start() {
        m_connection = xcb_connect(nullptr, nullptr);
        if (xcb_connection_has_error(m_connection)) return false;
        const xcb_query_extension_reply_t* damage =
            xcb_get_extension_data(m_connection, &xcb_damage_id);
        if (damage == nullptr || !damage->present) return false;
        m_damageEvent = damage->first_event + XCB_DAMAGE_NOTIFY;
        std::free(xcb_damage_query_version_reply(
            m_connection, xcb_damage_query_version(m_connection, 1, 1), nullptr));
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data;
        const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(m_connection, screen->root, XCB_CW_EVENT_MASK, &mask);
        xcb_flush(m_connection);
        m_thread = std::thread([this] { run(); });
        return true;
    }

    void stop() {
        if (m_thread.joinable()) {
            m_stop = true;
            m_thread.join();
        }
        if (m_connection != nullptr) xcb_disconnect(m_connection);
        m_connection = nullptr;
    }

    // Also watches a window made before the watch began. A window's events are kept after it is
    // destroyed: ask for those after a moment the window was made after.
    void watch(xcb_window_t window) {
        {
            const std::lock_guard lock(m_mutex);
            if (!m_watched.insert(window).second) return;
        }
        const uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_EXPOSURE;
        xcb_change_window_attributes(m_connection, window, XCB_CW_EVENT_MASK, &mask);
        xcb_damage_create(m_connection, xcb_generate_id(m_connection), window,
                          XCB_DAMAGE_REPORT_LEVEL_RAW_RECTANGLES);
        xcb_flush(m_connection);
    }

    struct Shown {
        Clock::time_point mapped;
        Clock::time_point exposed;
        Clock::time_point drawn;
    };
    // The first map of `window` at or after `since`, and the first Expose and drawing after it;
    // none until all three came.
    std::optional<Shown> shownAfter(xcb_window_t window, Clock::time_point since) {
        const std::lock_guard lock(m_mutex);
        const auto found = m_events.find(window);
        if (found == m_events.end()) return std::nullopt;
        std::optional<Clock::time_point> mapped, exposed, drawn;
        for (const Event& event : found->second) {
            if (event.time < since) continue;
            if (!mapped) {
                if (event.kind == Kind::map) mapped = event.time;
            } else if (event.kind == Kind::expose && !exposed) {
                exposed = event.time;
            } else if (event.kind == Kind::drawing && !drawn) {
                drawn = event.time;
            }
        }
        if (!mapped || !exposed || !drawn) return std::nullopt;
        return Shown{*mapped, *exposed, *drawn};
    }

    // How many events have come so far; with waitBeyond, a wait for the next one.
    std::uint64_t eventCount() {
        const std::lock_guard lock(m_mutex);
        return m_eventCount;
    }
    // Until more than `count` events have come or `deadline` has passed. Blocked meanwhile, so
    // that the waiting takes no core from the program being timed.
    void waitBeyond(std::uint64_t count, Clock::time_point deadline) {
        std::unique_lock lock(m_mutex);
        m_arrived.wait_until(lock, deadline, [&] { return m_eventCount > count; });
    }

    // The windows mapped at or after `since`, in the order of their first such map.
    std::vector<xcb_window_t> mappedSince(Clock::time_point since) {
        const std::lock_guard lock(m_mutex);
        std::vector<std::pair<Clock::time_point, xcb_window_t>> maps;
        for (const auto& [window, events] : m_events) {
            for (const Event& event : events) {
                if (event.kind == Kind::map && event.time >= since) {
                    maps.emplace_back(event.time, window);
                    break;
                }
            }
        }
        std::sort(maps.begin(), maps.end());
        std::vector<xcb_window_t> windows;
        for (const auto& map : maps) windows.push_back(map.second);
        return windows;
    }

private:
    enum class Kind { map, expose, drawing };
    struct Event {
        Kind kind;
        Clock::time_point time;
    };

    void run() {
        const int fd = xcb_get_file_descriptor(m_connection);
        while (!m_stop) {
            pollfd readable{fd, POLLIN, 0};
            ::poll(&readable, 1, 50);
            while (xcb_generic_event_t* event = xcb_poll_for_event(m_connection)) {
                handle(event, Clock::now());
                std::free(event);
            }
            if (xcb_connection_has_error(m_connection)) return;
        }
    }

    void handle(xcb_generic_event_t* event, Clock::time_point time) {
        const uint8_t type = event->response_type & 0x7f;
        if (type == m_damageEvent) {
            record(reinterpret_cast<xcb_damage_notify_event_t*>(event)->drawable, Kind::drawing,
                   time);
            return;
        }
        switch (type) {
        case XCB_CREATE_NOTIFY:
            watch(reinterpret_cast<xcb_create_notify_event_t*>(event)->window);
            break;
        case XCB_DESTROY_NOTIFY: {
            // The server gives a destroyed window's id to a later window of another client.
            const std::lock_guard lock(m_mutex);
            m_watched.erase(reinterpret_cast<xcb_destroy_notify_event_t*>(event)->window);
            break;
        }
        case XCB_MAP_NOTIFY: {
            const auto* map = reinterpret_cast<xcb_map_notify_event_t*>(event);
            // A window mapped past the window manager (a warm-up drawing it unseen) is not
            // on screen for the user.
            if (map->event == map->window && !map->override_redirect) {
                record(map->window, Kind::map, time);
            }
            break;
        }
        case XCB_EXPOSE:
            record(reinterpret_cast<xcb_expose_event_t*>(event)->window, Kind::expose, time);
            break;
        default:
            break;
        }
    }

    void record(xcb_window_t window, Kind kind, Clock::time_point time) {
        {
            const std::lock_guard lock(m_mutex);
            m_events[window].push_back({kind, time});
            ++m_eventCount;
        }
        m_arrived.notify_all();
    }

    xcb_connection_t* m_connection = nullptr;
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    uint8_t m_damageEvent = 0;
    std::mutex m_mutex;
    std::set<xcb_window_t> m_watched;
    std::map<xcb_window_t, std::vector<Event>> m_events;
    std::uint64_t m_eventCount = 0;
    std::condition_variable m_arrived;
};
