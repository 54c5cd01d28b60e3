#include "Foundation/SerialQueue.h"

#include <QDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

using namespace lumivast;

TEST(SerialQueueTest, RunsWorkInOrderOffTheCallingThread)
{
    std::vector<int> order;
    std::vector<std::thread::id> threads;
    {
        SerialQueue queue(QStringLiteral("lumivast.test"));
        for (int i = 0; i < 100; ++i) {
            queue.async([&, i] {
                order.push_back(i);
                threads.push_back(std::this_thread::get_id());
            });
        }
        queue.waitUntilIdle();
        EXPECT_EQ(order.size(), 100u);
        for (int i = 0; i < 50; ++i)
            queue.async([&, i] { order.push_back(100 + i); });
    } // destruction finishes what was queued
    ASSERT_EQ(order.size(), 150u);
    for (int i = 0; i < 150; ++i)
        EXPECT_EQ(order[std::size_t(i)], i);
    EXPECT_NE(threads.front(), std::this_thread::get_id());
    EXPECT_EQ(std::count(threads.begin(), threads.end(), threads.front()), 100);
}

namespace {

std::size_t threadCount()
{
    const QDir tasks(QStringLiteral("/proc/self/task"));
    return std::size_t(tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot).size());
}

} // namespace

TEST(SerialQueueTest, AQueueStartsItsThreadWithItsFirstWork)
{
    const std::size_t before = threadCount();
    {
        SerialQueue idle(QStringLiteral("lumivast.idle"));
        idle.waitUntilIdle(); // nothing queued: returns at once
        EXPECT_EQ(threadCount(), before);
    } // and is destroyed without a thread to join
    SerialQueue queue(QStringLiteral("lumivast.test"));
    EXPECT_EQ(threadCount(), before);
    bool ran = false;
    queue.async([&] { ran = true; });
    queue.waitUntilIdle();
    EXPECT_TRUE(ran);
    EXPECT_EQ(threadCount(), before + 1);
}

// At quit every queue stops at once: what is queued is dropped (its captures let go), the item in hand finishes
// first, and work asked for afterwards never runs.
TEST(SerialQueueTest, StoppingEveryQueueDropsWhatIsQueuedAndFinishesTheItemInHand)
{
    std::mutex mutex;
    std::condition_variable changed;
    bool started = false, released = false;
    int busyLetGo = 0, waitingLetGo = 0; // the queued items' captures let go, run or dropped
    std::vector<QString> ran;
    const auto note = [&](auto change) {
        {
            std::lock_guard lock(mutex);
            change();
        }
        changed.notify_all();
    };
    const auto token = [&](int& letGo) { return std::shared_ptr<void>(nullptr, [&](void*) { note([&] { ++letGo; }); }); };

    SerialQueue busy(QStringLiteral("lumivast.busy"));
    SerialQueue waiting(QStringLiteral("lumivast.waiting"));
    busy.async([&] {
        note([&] { started = true; });
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return released; });
        ran.push_back(QStringLiteral("in hand"));
    });
    {
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return started; });
    }
    for (int i = 0; i < 3; ++i) {
        busy.async([&, t = token(busyLetGo)] { note([&] { ran.push_back(QStringLiteral("queued")); }); });
        waiting.async([&, t = token(waitingLetGo)] { note([&] { ran.push_back(QStringLiteral("queued elsewhere")); }); });
    }
    // The item in hand holds `busy` while its three are dropped.
    std::thread stopper([] { SerialQueue::stopAll(); });
    {
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return busyLetGo == 3; });
    }
    note([&] { released = true; });
    stopper.join();

    std::lock_guard lock(mutex);
    const auto count = [&](const QString& what) { return std::count(ran.begin(), ran.end(), what); };
    EXPECT_EQ(count(QStringLiteral("in hand")), 1);
    EXPECT_EQ(count(QStringLiteral("queued")), 0);
    // `waiting` may have run some of its own before it was stopped; the rest were dropped.
    EXPECT_EQ(waitingLetGo, 3);
    EXPECT_LE(count(QStringLiteral("queued elsewhere")), 3);
    ran.clear();
    busy.async([&] { ran.push_back(QStringLiteral("after")); });
    waiting.async([&] { ran.push_back(QStringLiteral("after")); });
    busy.waitUntilIdle();
    waiting.waitUntilIdle();
    EXPECT_TRUE(ran.empty());
}
