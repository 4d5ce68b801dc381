#include "InstanceChannelThread.h"

InstanceChannelThread::InstanceChannelThread(std::unique_ptr<InstanceChannel> channel,
                                             InstanceChannel::RequestHandler handler)
    : m_channel(channel.release()) {
    m_thread.setObjectName(QStringLiteral("Tavrin commands"));
    // Set before the thread runs: nothing reads the handler concurrently.
    m_channel->setRequestHandler(std::move(handler));
    m_channel->moveToThread(&m_thread);
    m_thread.start();
}

InstanceChannelThread::~InstanceChannelThread() {
    // Its socket notifier and connections belong to the thread: they go there, at the latest
    // as the thread ends.
    m_channel->deleteLater();
    m_thread.quit();
    m_thread.wait();
}
