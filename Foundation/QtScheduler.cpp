#include "Foundation/QtScheduler.h"

#include <QMetaMethod>
#include <QTimer>

#include <deque>
#include <mutex>

namespace lumivast {

// Posted work waits here, under a lock of its own, and each post wakes the loop for one item through Qt
// with nothing of the work in the wake-up. Handed through Qt's event queue instead, the work would cross
// threads under Qt's locks alone, which the thread sanitizer does not see (Qt is not instrumented).
class QtPostedWork final : public QObject {
    Q_OBJECT
public:
    void push(std::function<void()> fn)
    {
        {
            std::lock_guard lock(m_mutex);
            m_work.push_back(std::move(fn));
        }
        static const QMetaMethod runOne = staticMetaObject.method(staticMetaObject.indexOfMethod("runOne()"));
        runOne.invoke(this, Qt::QueuedConnection);
    }

    Q_INVOKABLE void runOne()
    {
        std::function<void()> fn;
        {
            std::lock_guard lock(m_mutex);
            if (m_work.empty())
                return;
            fn = std::move(m_work.front());
            m_work.pop_front();
        }
        fn();
    }

private:
    std::mutex m_mutex;
    std::deque<std::function<void()>> m_work;
};

namespace {

class QtWork final : public ScheduledWork {
public:
    QtWork(QObject* context, Duration delay, std::function<void()> fn, bool repeating, Duration tolerance)
        : m_timer(new QTimer(context)), m_delay(delay), m_fn(std::move(fn))
    {
        m_timer->setSingleShot(!repeating);
        // A tolerance of a fifth or more of the interval is what coarse timers give.
        m_timer->setTimerType(tolerance > Duration::zero() ? Qt::CoarseTimer : Qt::PreciseTimer);
        QObject::connect(m_timer, &QTimer::timeout, m_timer, [this] {
            // Keep the function alive even if the work cancels or replaces itself.
            auto fn = m_fn;
            if (fn)
                fn();
        });
        m_timer->start(m_delay);
    }
    ~QtWork() override
    {
        // The owner may drop its work item from inside the timer's own callback.
        if (m_timer) {
            m_timer->stop();
            m_timer->disconnect();
            m_timer->deleteLater();
        }
    }

    void cancel() override
    {
        if (m_timer)
            m_timer->stop();
    }
    void rearm(std::optional<Duration> delay) override
    {
        if (!m_timer)
            return;
        if (delay)
            m_delay = *delay;
        m_timer->start(m_delay);
    }
    bool isPending() const override { return m_timer && m_timer->isActive(); }

private:
    QPointer<QTimer> m_timer;
    Duration m_delay;
    std::function<void()> m_fn;
};

} // namespace

QtScheduler::QtScheduler() : m_context(std::make_unique<QtPostedWork>())
{
    m_clock.start();
}

QtScheduler::~QtScheduler() = default;

void QtScheduler::post(std::function<void()> fn)
{
    m_context->push(std::move(fn));
}

WorkItem QtScheduler::after(Duration delay, std::function<void()> fn)
{
    return schedule(delay, std::move(fn), false, Duration::zero());
}

WorkItem QtScheduler::every(Duration interval, std::function<void()> fn, Duration tolerance)
{
    return schedule(interval, std::move(fn), true, tolerance);
}

WorkItem QtScheduler::schedule(Duration delay, std::function<void()> fn, bool repeating, Duration tolerance)
{
    return WorkItem(std::make_shared<QtWork>(m_context.get(), delay, std::move(fn), repeating, tolerance));
}

Duration QtScheduler::now() const
{
    return Duration(m_clock.elapsed());
}

QDateTime QtScheduler::wallNow() const
{
    return QDateTime::currentDateTimeUtc();
}

} // namespace lumivast

#include "QtScheduler.moc"
