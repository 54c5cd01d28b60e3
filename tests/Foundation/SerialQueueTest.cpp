#include "Foundation/SerialQueue.h"

#include <QDir>

#include <gtest/gtest.h>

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
