#include "App/Program/AppDelegate.h"
#include "BenchWorld.h"
#include "Core/Commands/SpaceCommand.h"
#include "Core/Settings/Settings.h"
#include "Core/Spaces/AppPaths.h"
#include "Foundation/QtScheduler.h"
#include "Platform/Sim/SimDock.h"
#include "Platform/Sim/SimPlatform.h"
#include "UI/MenuBar/TrayStatusItem.h"
#include "UI/Overview/OverlayController.h"
#include "UI/Overview/OverlayView.h"
#include "UI/Overview/OverlayWindow.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QImageReader>
#include <QKeyEvent>
#include <QPainter>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

using namespace lumivast;

namespace {

void pump(int milliseconds)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < milliseconds)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

double millisecondsSince(const QElapsedTimer& timer)
{
    return double(timer.nsecsElapsed()) / 1e6;
}

// The real delegate on the offscreen platform, every Space with a stored preview.
struct OverviewSetup {
    OverviewSetup()
    {
        qputenv("XDG_DATA_HOME", dir.filePath("data").toUtf8());
        qputenv("XDG_CONFIG_HOME", dir.filePath("config").toUtf8());
        qputenv("HOME", dir.path().toUtf8());
        world = bench::reportWorld(16, 30); // 16 desktops of 30 windows
        Platform::install(SimPlatform::create(world));
        UserDefaults::setStandard(&defaults);
        Settings::registerDefaults();
        defaults.set(Settings::Key::didShowOnboarding, true);
        for (int s = 1; s <= 16; ++s) {
            QImage picture(1280, 832, QImage::Format_RGB32);
            picture.fill(QColor::fromHsv((s * 40) % 360, 120, 200));
            QPainter p(&picture);
            p.fillRect(100, 100, 700, 500, QColor::fromHsv((s * 40 + 180) % 360, 160, 160));
            p.end();
            picture.save(AppPaths::thumbnailsDirectory() + QStringLiteral("/S%1.jpg").arg(s), "JPEG", 82);
        }
        tray = std::make_unique<TrayStatusItem>(scheduler);
        delegate = std::make_unique<AppDelegate>(scheduler, alerts, *tray, QStringList{QStringLiteral("lumivast")}, nullptr, 0);
        delegate->applicationDidFinishLaunching();
        // Half the Spaces named so that one typed letter narrows the grid from 16 tiles to 8.
        for (int s = 2; s <= 16; s += 2)
            delegate->store().setName(QStringLiteral("Xylo %1").arg(s), QStringLiteral("S%1").arg(s));
        qApp->installEventFilter(&counter);
        pump(2000);
    }
    ~OverviewSetup()
    {
        qApp->removeEventFilter(&counter);
        delegate.reset();
        UserDefaults::setStandard(nullptr);
    }

    // Counts the overview's paints, and those that showed the tiles (the
    // opening starts from the backdrop alone): a measurement ends when the
    // paint it waits for is done.
    struct PaintCounter final : QObject {
        int paints = 0;
        int tilePaints = 0;
        QElapsedTimer clock;
        qint64 lastTilePaint = 0; // ns on `clock`
        PaintCounter() { clock.start(); }
        bool eventFilter(QObject* object, QEvent* event) override
        {
            if (event->type() == QEvent::Paint && object->inherits("lumivast::OverlayView")) {
                ++paints;
                const double presented = static_cast<OverlayView*>(object)->presentation();
                if (presented > 0.001) {
                    ++tilePaints;
                    lastTilePaint = clock.nsecsElapsed();
                }
            }
            return false;
        }
    };
    // Runs the loop until the view has painted once more than `before`
    // (a paint is done when the loop turn that delivered it returns).
    void awaitPaint(int before)
    {
        while (counter.paints <= before)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    }

    struct Opening {
        double firstPaint = 0; // the window's first paint, the backdrop alone
        double tilesShown = 0; // the first paint with the tiles
        // The frames drawn after the first with tiles until the column comes
        // to rest, over the time from the first to the last of them.
        double framesPerSecond = 0;
    };
    // From the command to the end of the window's first paint, and of its first paint with tiles.
    Opening open()
    {
        Opening opening;
        QElapsedTimer timer;
        timer.start();
        const int before = counter.paints;
        const int tilesBefore = counter.tilePaints;
        delegate->commands().perform(SpaceCommand::overview());
        while (!delegate->overlay()->isOpen())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        awaitPaint(before);
        opening.firstPaint = millisecondsSince(timer);
        while (counter.tilePaints <= tilesBefore)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        opening.tilesShown = millisecondsSince(timer);
        const int framesBefore = counter.tilePaints;
        const qint64 firstFrame = counter.lastTilePaint;
        QElapsedTimer limit;
        limit.start();
        while (delegate->overlay()->view()->presentation() < 1.0 && limit.elapsed() < 2000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        const double seconds = double(counter.lastTilePaint - firstFrame) / 1e9;
        opening.framesPerSecond = seconds > 0 ? (counter.tilePaints - framesBefore) / seconds : 0;
        pump(200);
        return opening;
    }
    // One paint of the whole window, every child included, at the screen's
    // pixel density, with the tiles in full view.
    double fullFrame()
    {
        OverlayWindow* window = delegate->overlay()->window();
        const qreal dpr = window->devicePixelRatioF();
        const QSize pixels = (QSizeF(window->size()) * dpr).toSize();
        if (frame.size() != pixels) {
            // Like a window's backing store, the target lives on from frame to
            // frame; a fresh one would measure page faults, not painting.
            frame = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
            frame.setDevicePixelRatio(dpr);
            frame.fill(Qt::transparent);
        }
        // The median of five frames.
        std::vector<double> times;
        for (int i = 0; i < 5; ++i) {
            QElapsedTimer timer;
            timer.start();
            window->render(&frame);
            times.push_back(millisecondsSince(timer));
        }
        std::sort(times.begin(), times.end());
        return times[2];
    }
    // One key sent to the overview, to the end of the repaint it causes.
    double key(int code, const QString& text)
    {
        OverlayWindow* window = delegate->overlay()->window();
        const int before = counter.paints;
        QElapsedTimer timer;
        timer.start();
        QKeyEvent press(QEvent::KeyPress, code, Qt::NoModifier, text);
        QApplication::sendEvent(window, &press);
        awaitPaint(before);
        return millisecondsSince(timer);
    }
    // Keys typed as a user types them, each `gaps[i]` ms after the one before
    // whatever the screen is doing: the time from when each key was pressed
    // to the end of the repaint it causes. A key pressed while the loop is
    // busy waits for it, as the window server's event would.
    std::vector<double> type(const std::vector<std::pair<int, QString>>& keys, const std::vector<double>& gaps)
    {
        OverlayWindow* window = delegate->overlay()->window();
        std::vector<double> latencies;
        QElapsedTimer clock;
        clock.start();
        double pressedAt = 0;
        for (std::size_t i = 0; i < keys.size(); ++i) {
            pressedAt += gaps[i];
            while (millisecondsSince(clock) < pressedAt)
                QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
            const int before = counter.paints;
            QKeyEvent press(QEvent::KeyPress, keys[i].first, Qt::NoModifier, keys[i].second);
            QApplication::sendEvent(window, &press);
            awaitPaint(before);
            latencies.push_back(millisecondsSince(clock) - pressedAt);
        }
        return latencies;
    }
    // A user's pause after a keystroke: the overview finishes what it does
    // after the frame (every tile shown gets its picture at its own size and is
    // drawn with it) and paints nothing more for a moment.
    void settle()
    {
        OverlayView* view = delegate->overlay()->view();
        const auto allExact = [&] {
            const auto tiles = view->frames().tiles;
            return std::all_of(tiles.begin(), tiles.end(), [&](const auto& t) { return view->holdsPictureAtSize(t.id); });
        };
        QElapsedTimer limit;
        limit.start();
        while (!allExact() && limit.elapsed() < 3000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        for (int quiet = 0; quiet < 3 && limit.elapsed() < 5000;) {
            const int paints = counter.paints;
            pump(50);
            quiet = counter.paints == paints ? quiet + 1 : 0;
        }
    }
    // One typed character, to the end of the repaint it causes; erased after
    // a pause. "a" is in every tile's window titles: only the search pill
    // changes. "x" narrows the grid to the eight named Spaces, so the tiles
    // are laid out anew, larger, and the erase widens it again.
    struct Keystroke {
        double typed = 0;
        double erased = 0;
    };
    Keystroke typeCharacter(QChar character = QLatin1Char('a'))
    {
        Keystroke k;
        k.typed = key(Qt::Key_A + (character.unicode() - 'a'), QString(character));
        settle();
        k.erased = key(Qt::Key_Backspace, QString());
        settle();
        return k;
    }
    // Narrowing keystrokes, each erased after a pause: the times of the
    // narrowing ones and of the erases that widen the grid again.
    struct Narrowing {
        std::vector<double> narrowed, widened;
    };
    void narrow(int times, Narrowing& into)
    {
        for (int i = 0; i < times; ++i) {
            const Keystroke k = typeCharacter(QLatin1Char('x'));
            into.narrowed.push_back(k.typed);
            into.widened.push_back(k.erased);
        }
    }
    void close()
    {
        delegate->overlay()->hide(false);
        pump(400);
    }

    QTemporaryDir dir;
    UserDefaults defaults{QStringLiteral("bench"), dir.filePath(QStringLiteral("defaults.json"))};
    QtScheduler scheduler;
    bench::NoAlerts alerts;
    std::shared_ptr<SimWorld> world;
    std::unique_ptr<TrayStatusItem> tray;
    std::unique_ptr<AppDelegate> delegate;
    PaintCounter counter;
    QImage frame;
};

// The anchor: a bare Qt grid of the same pictures in a window of the same
// size, drawn straight from images held (scaled in the painter), with each
// tile's name under it. A narrowing halves its tiles and enlarges them, as
// the overview's does.
class BareGrid final : public QWidget {
public:
    explicit BareGrid(const QString& folder, QSize size)
    {
        resize(size);
        setAttribute(Qt::WA_OpaquePaintEvent);
        // Decoded at about the size they are drawn, as any viewer would.
        for (int s = 1; s <= 16; ++s) {
            QImageReader reader(folder + QStringLiteral("/S%1.jpg").arg(s));
            reader.setScaledSize(QSize(640, 416));
            pictures.push_back(reader.read());
        }
    }
    void narrow(bool narrowed) { showTiles(narrowed ? 8 : 16); }
    void showTiles(int tiles)
    {
        count = tiles;
        update();
    }
    int paints = 0;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), QColor(20, 20, 24));
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.setPen(Qt::white);
        const int columns = count > 8 ? 4 : 3;
        const double tileWidth = (width() - 144.0 - 28.0 * (columns - 1)) / columns;
        const double tileHeight = tileWidth * 0.65;
        for (int i = 0; i < count; ++i) {
            const QRectF card(72 + (i % columns) * (tileWidth + 28), 120 + (i / columns) * (tileHeight + 60), tileWidth,
                              tileHeight);
            p.drawImage(card, pictures[std::size_t(i)]);
            p.drawText(QRectF(card.left(), card.bottom() + 8, card.width(), 24), Qt::AlignLeft, QStringLiteral("Desktop %1").arg(i + 1));
        }
        ++paints;
    }

private:
    std::vector<QImage> pictures;
    int count = 16;
};

// From showing the grid (its pictures decoded ahead, as the overview's are) to the end of its first paint.
double bareFirstTiles(const QString& folder, QSize size)
{
    BareGrid grid(folder, size);
    QElapsedTimer timer;
    timer.start();
    grid.show();
    while (grid.paints == 0)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    return millisecondsSince(timer);
}

// Narrowing keystrokes on the bare grid, each undone before the next: the median.
double bareNarrowing(const QString& folder, QSize size, int times)
{
    BareGrid grid(folder, size);
    grid.show();
    while (grid.paints == 0)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    std::vector<double> all;
    for (int i = 0; i < times; ++i) {
        const int before = grid.paints;
        QElapsedTimer timer;
        timer.start();
        grid.narrow(true);
        while (grid.paints == before)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        all.push_back(millisecondsSince(timer));
        grid.narrow(false);
        pump(50);
    }
    return bench::median(all);
}

// A word typed and erased again, over and over, keys 30 to 60 ms apart: "x"
// narrows the grid to the eight named Spaces, "xylo 1" to four, "xylo 12" to
// one, and the erasing widens it step by step, so most keys change the tiles'
// size while the pictures of the last size are still being made.
struct Typing {
    std::vector<std::pair<int, QString>> keys;
    std::vector<int> tilesAfter; // the tiles shown after each key
    std::vector<double> gaps;    // ms before each key
};

Typing typingSession(int rounds)
{
    const QString word = QStringLiteral("xylo 12");
    const auto tilesFor = [](int typed) { return typed == 0 ? 16 : typed < 6 ? 8 : typed == 6 ? 4 : 1; };
    Typing t;
    for (int r = 0; r < rounds; ++r) {
        for (int i = 0; i < word.size(); ++i) {
            const QChar c = word[i];
            const int code = c.isDigit() ? Qt::Key_0 + (c.unicode() - '0') : c == QLatin1Char(' ') ? Qt::Key_Space
                                                                                                    : Qt::Key_A + (c.unicode() - 'a');
            t.keys.emplace_back(code, QString(c));
            t.tilesAfter.push_back(tilesFor(i + 1));
        }
        for (int i = int(word.size()) - 1; i >= 0; --i) {
            t.keys.emplace_back(Qt::Key_Backspace, QString());
            t.tilesAfter.push_back(tilesFor(i));
        }
    }
    std::mt19937 random(1); // the same rhythm in every run
    std::uniform_real_distribution<double> gap(30, 60);
    for (std::size_t i = 0; i < t.keys.size(); ++i)
        t.gaps.push_back(i == 0 ? 300 : gap(random));
    return t;
}

double percentile95(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[std::size_t(std::max(0.0, std::ceil(0.95 * double(values.size())) - 1))];
}

// The same keys on the bare grid, at the same moments: each shows its count of tiles.
std::vector<double> bareTyping(const QString& folder, QSize size, const Typing& typing)
{
    BareGrid grid(folder, size);
    grid.show();
    while (grid.paints == 0)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    std::vector<double> latencies;
    QElapsedTimer clock;
    clock.start();
    double pressedAt = 0;
    for (std::size_t i = 0; i < typing.keys.size(); ++i) {
        pressedAt += typing.gaps[i];
        while (millisecondsSince(clock) < pressedAt)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        const int before = grid.paints;
        grid.showTiles(typing.tilesAfter[i]);
        while (grid.paints == before)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        latencies.push_back(millisecondsSince(clock) - pressedAt);
    }
    return latencies;
}

void OverviewTyping(benchmark::State& state)
{
    // Goals: a keystroke's p95 within one frame (16 ms) and none later than
    // two (33 ms), against the bare grid's p95 and worst when they were set.
    constexpr double kBareP95 = 6.0, kBareWorst = 10.0;
    constexpr double kP95Goal = 16.0 / kBareP95, kWorstGoal = 33.0 / kBareWorst;
    using Latencies = std::pair<std::vector<double>, std::vector<double>>; // typed, on the bare grid
    const auto worst = [](const std::vector<double>& v) { return v.empty() ? 0.0 : *std::max_element(v.begin(), v.end()); };
    const auto measure = [] {
        OverviewSetup setup;
        const QString folder = AppPaths::thumbnailsDirectory();
        const QSize screen = setup.world->displays.front().frame.size().toSize();
        const Typing typing = typingSession(bench::sized(6, 1));
        bareFirstTiles(folder, screen);
        bareTyping(folder, screen, typingSession(1)); // its first keys pay for what every later one finds made
        Latencies l;
        l.second = bareTyping(folder, screen, typing);
        // A warm opening, as most are: the first one after start is measured by OverviewOpen.
        setup.open();
        setup.close();
        setup.open();
        l.first = setup.type(typing.keys, typing.gaps);
        setup.close();
        return l;
    };
    const auto ratios = [&](const Latencies& l) {
        return std::vector<bench::Ratio>{
            {"typing_p95_vs_bare_grid", percentile95(l.first), percentile95(l.second), kP95Goal, bench::Better::lower},
            {"typing_worst_vs_bare_grid", worst(l.first), worst(l.second), kWorstGoal, bench::Better::lower}};
    };
    Latencies l;
    for (auto _ : state)
        l = bench::bestOfThree(measure, ratios);
    const std::vector<double>& typed = l.first;
    const std::vector<double>& bare = l.second;
    state.counters["keys"] = double(typed.size());
    state.counters["typing_median_ms"] = bench::median(typed);
    state.counters["typing_p95_ms"] = percentile95(typed);
    state.counters["typing_worst_ms"] = worst(typed);
    state.counters["bare_typing_p95_ms"] = percentile95(bare);
    state.counters["bare_typing_worst_ms"] = worst(bare);
    std::fprintf(stderr, "typing, keys 30-60 ms apart: p95 %.2f ms (goal <= 16), worst %.2f ms (goal <= 33), median %.2f ms\n",
                 percentile95(typed), worst(typed), bench::median(typed));
    bench::report(state, ratios(l));
}
BENCHMARK(OverviewTyping)->Iterations(1)->Unit(benchmark::kMillisecond);

// Cold: the first opening after start; warm: a later one. Each figure is one opening.
struct OpeningFigures {
    OverviewSetup::Opening cold, warm;
    double coldFull = 0, warmFull = 0, search = 0;
    OverviewSetup::Narrowing narrowing; // the first after the cold opening among them
    double bareTiles = 0, bareNarrow = 0;
};

OpeningFigures measureOpenings()
{
    OverviewSetup setup; // a delegate of its own: its first opening is a cold one
    const QString folder = AppPaths::thumbnailsDirectory();
    const QSize screen = setup.world->displays.front().frame.size().toSize(); // the overview's window covers it
    OpeningFigures f;
    // The anchors first: a window of theirs while the overview shows would close it.
    bareFirstTiles(folder, screen); // the process's first window of its own is not what is compared
    f.bareTiles = bareFirstTiles(folder, screen);
    f.bareNarrow = bareNarrowing(folder, screen, 9);
    f.cold = setup.open(); // and the column settles
    f.coldFull = setup.fullFrame();
    f.search = setup.typeCharacter().typed;
    setup.narrow(bench::sized(9, 3), f.narrowing);
    setup.close();
    f.warm = setup.open();
    f.warmFull = setup.fullFrame();
    f.search = std::max(f.search, setup.typeCharacter().typed);
    setup.narrow(bench::sized(9, 3), f.narrowing);
    setup.close();
    return f;
}

void OverviewOpen(benchmark::State& state)
{
    // Goals: one frame (16 ms) for a keystroke and 100 ms for the first tiles,
    // against a bare grid's 3.5 ms and 32 ms when they were set.
    constexpr double kNarrowingGoal = 16.0 / 3.5, kTilesGoal = 100.0 / 32.0;
    const auto ratios = [&](const OpeningFigures& f) {
        return std::vector<bench::Ratio>{
            {"narrowing_vs_bare_grid", bench::median(f.narrowing.narrowed), f.bareNarrow, kNarrowingGoal, bench::Better::lower},
            {"cold_tiles_vs_bare_grid", f.cold.tilesShown, f.bareTiles, kTilesGoal, bench::Better::lower}};
    };
    OpeningFigures f;
    for (auto _ : state)
        f = bench::bestOfThree(measureOpenings, ratios);
    state.counters["cold_first_paint_ms"] = f.cold.firstPaint;
    state.counters["cold_tiles_shown_ms"] = f.cold.tilesShown;
    state.counters["cold_opening_fps"] = f.cold.framesPerSecond;
    state.counters["cold_full_frame_ms"] = f.coldFull;
    state.counters["warm_first_paint_ms"] = f.warm.firstPaint;
    state.counters["warm_tiles_shown_ms"] = f.warm.tilesShown;
    state.counters["warm_opening_fps"] = f.warm.framesPerSecond;
    state.counters["warm_full_frame_ms"] = f.warmFull;
    state.counters["search_char_ms"] = f.search;
    const auto worst = [](const std::vector<double>& v) { return v.empty() ? 0.0 : *std::max_element(v.begin(), v.end()); };
    const double narrowingMedian = bench::median(f.narrowing.narrowed);
    state.counters["narrowing_char_median_ms"] = narrowingMedian;
    state.counters["narrowing_char_worst_ms"] = worst(f.narrowing.narrowed);
    state.counters["widening_char_median_ms"] = bench::median(f.narrowing.widened);
    state.counters["widening_char_worst_ms"] = worst(f.narrowing.widened);
    state.counters["bare_first_tiles_ms"] = f.bareTiles;
    state.counters["bare_narrowing_ms"] = f.bareNarrow;
    bench::report(state, ratios(f));
}
BENCHMARK(OverviewOpen)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
