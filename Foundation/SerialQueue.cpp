#include "Foundation/SerialQueue.h"

#include <set>

#include <pthread.h>
#include <sched.h>

namespace lumivast {

namespace {

// Every queue alive, for stopAll(). A queue being stopped is not destroyed meanwhile; the registry's lock
// is not held while it stops, since the work it drops or finishes may end other queues.
struct Registry {
    std::mutex mutex;
    std::condition_variable stopped;
    std::set<SerialQueue*> queues;
    SerialQueue* stopping = nullptr;
};

Registry& registry()
{
    static Registry r;
    return r;
}

} // namespace

SerialQueue::SerialQueue(QString label) : m_label(std::move(label))
{
    std::lock_guard lock(registry().mutex);
    registry().queues.insert(this);
}

SerialQueue::~SerialQueue()
{
    {
        std::unique_lock lock(registry().mutex);
        registry().stopped.wait(lock, [this] { return registry().stopping != this; });
        registry().queues.erase(this);
    }
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_all();
    if (m_thread.joinable())
        m_thread.join();
}

void SerialQueue::async(std::function<void()> work)
{
    {
        std::lock_guard lock(m_mutex);
        if (m_stopped)
            return;
        m_work.push_back(std::move(work));
        // The thread comes with the first work: a queue nothing is asked of costs no thread.
        if (!m_thread.joinable())
            m_thread = std::thread([this] { run(); });
    }
    m_wake.notify_one();
}

void SerialQueue::waitUntilIdle()
{
    std::unique_lock lock(m_mutex);
    m_idle.wait(lock, [this] { return m_work.empty() && !m_busy; });
}

void SerialQueue::stop()
{
    std::deque<std::function<void()>> dropped;
    std::thread thread;
    {
        std::lock_guard lock(m_mutex);
        m_stopped = true;
        m_stopping = true;
        dropped.swap(m_work);
        thread = std::move(m_thread);
    }
    m_wake.notify_all();
    // What the dropped work holds goes here, on the stopping thread, while the item in hand finishes.
    dropped.clear();
    if (thread.joinable())
        thread.join();
    m_idle.notify_all();
}

void SerialQueue::stopAll()
{
    Registry& r = registry();
    std::set<SerialQueue*> done;
    for (;;) {
        SerialQueue* queue = nullptr;
        {
            std::lock_guard lock(r.mutex);
            for (SerialQueue* q : r.queues) {
                if (!done.contains(q)) {
                    queue = q;
                    break;
                }
            }
            if (!queue)
                return;
            done.insert(queue);
            r.stopping = queue;
        }
        queue->stop();
        {
            std::lock_guard lock(r.mutex);
            r.stopping = nullptr;
        }
        r.stopped.notify_all();
    }
}

void SerialQueue::run()
{
    // Utility work: yield to everything interactive. Thread names are limited to 15 bytes.
    pthread_setname_np(pthread_self(), m_label.left(15).toUtf8().constData());
    sched_param param{};
    pthread_setschedparam(pthread_self(), SCHED_BATCH, &param);
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [this] { return m_stopping || !m_work.empty(); });
        if (m_work.empty())
            return; // stopping, and everything queued has run
        auto work = std::move(m_work.front());
        m_work.pop_front();
        m_busy = true;
        lock.unlock();
        work();
        work = nullptr; // what it holds goes before the queue counts as idle
        lock.lock();
        m_busy = false;
        if (m_work.empty())
            m_idle.notify_all();
    }
}

} // namespace lumivast
