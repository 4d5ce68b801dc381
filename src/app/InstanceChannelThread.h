#pragma once

#include "InstanceChannel.h"

#include <QThread>

#include <memory>

// Runs a listening InstanceChannel on a thread of its own, so that the commands of later
// starts ("latest", "search") are answered while the main thread still builds the tray and the
// windows after a start, or is busy drawing one. The handler therefore runs on that thread: it
// may call only what is safe from any thread (the stores), and hands anything for the windows
// to the main thread with a queued call, never a blocking one (the main thread waits for this
// thread when it goes).
//
// Connections that came while nobody answered (before the handler was set) wait in the
// socket's queue and are answered once the thread runs.
class InstanceChannelThread {
public:
    // Takes `channel` (listening, made on this thread) and starts answering with `handler`.
    InstanceChannelThread(std::unique_ptr<InstanceChannel> channel,
                          InstanceChannel::RequestHandler handler);
    // Stops answering: the channel closes its connections and its socket on its own thread,
    // then the thread ends. Requests still running are finished first.
    ~InstanceChannelThread();
    InstanceChannelThread(const InstanceChannelThread&) = delete;
    InstanceChannelThread& operator=(const InstanceChannelThread&) = delete;

private:
    QThread m_thread;
    InstanceChannel* m_channel;
};
