#pragma once

#include <QString>

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace lumivast {

// A serial queue on one worker thread of low priority, started with the first
// work: work runs in the order it was queued, one item at a time. Destroying
// the queue finishes the work already queued and joins the thread; stopping it
// drops that work instead.
class SerialQueue {
public:
    explicit SerialQueue(QString label);
    ~SerialQueue();
    SerialQueue(const SerialQueue&) = delete;
    SerialQueue& operator=(const SerialQueue&) = delete;

    const QString& label() const { return m_label; }
    // Dropped once the queue is stopped.
    void async(std::function<void()> work);
    // Blocks until everything queued so far has run (or was dropped).
    void waitUntilIdle();
    // Takes no more work, drops what is queued, waits for the item running and joins the thread.
    // Not from the queue's own work.
    void stop();
    // Stops every queue that exists now: at quit, before the toolkit goes, no worker may still paint
    // or post. Main thread.
    static void stopAll();

private:
    void run();

    QString m_label;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_idle;
    std::deque<std::function<void()>> m_work;
    bool m_busy = false;
    bool m_stopping = false;
    bool m_stopped = false; // takes no more work
    std::thread m_thread;
};

} // namespace lumivast
