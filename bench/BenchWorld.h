#pragma once

#include "Core/Spaces/SpaceStore.h"
#include "Core/Spaces/SpaceWatcher.h"
#include "Foundation/UserDefaults.h"
#include "Foundation/VirtualScheduler.h"
#include "Platform/Sim/SimWorld.h"
#include "UI/Alerts/AlertService.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>
#include <utility>
#include <vector>

// The simulated desktops and the surroundings the benchmarks run in.
namespace lumivast::bench {

// Answers every alert at once, as if dismissed.
class NoAlerts final : public AlertService {
public:
    void dismiss(const Alert&) override {} // none is ever up

protected:
    void show(const Alert&, AlertAnswered answered) override { answered({}); }
};

// Side-by-side 1512 x 982 displays, the first of them "Main", each with its
// own desktops (random UUIDs, the first current). Every desktop holds
// `windowsPerSpace` windows titled "Window", their owners taken in turn from
// `apps` apps with pids from 700.
struct WorldShape {
    int displays = 1;
    int spacesPerDisplay = 16;
    int apps = 0;
    int windowsPerSpace = 0;
};
std::shared_ptr<SimWorld> spreadWorld(const WorldShape& shape);

// One 1512 x 982 display named `identifier` (its UUID too) with desktops
// S1 to S`spaces`, S1 current.
void addOneDisplay(SimWorld& world, const QString& identifier, int spaces);
// The process's resident memory in KiB, from /proc.
double residentKB();
// `count` apps "App 0"... (org.example.app0...) with pids from `firstPid`.
void addApps(SimWorld& world, int count, int firstPid);

// One display with `spaces` desktops of `perSpace` titled windows of ten apps.
std::shared_ptr<SimWorld> reportWorld(int spaces, int perSpace);

// The quick run (LUMIVAST_BENCH_QUICK set, as ./test does) runs every benchmark
// once on a small load, only to show that it still runs: its figures mean nothing.
bool quickRun();
// `full` in a measuring run, `quick` in the quick one.
int sized(int full, int quick = 1);

// A figure as a ratio against its anchor measured in the same run (so a slow
// machine moves both), with its goal. A ratio worse than a third of its goal
// fails the benchmark, the quick run of ./test included.
enum class Better { higher, lower };
struct Ratio {
    std::string name;
    double figure = 0, anchor = 0, goal = 0;
    Better better = Better::lower;

    double value() const { return anchor > 0 ? figure / anchor : 0; }
    // Above 1: worse than a third of the goal, by that factor.
    double shortfall() const;
};
// Prints each of `ratios` with both figures and its goal, and fails the
// benchmark for any worse than a third of its goal.
void report(benchmark::State& state, const std::vector<Ratio>& ratios);

// Figures taken over a short while swing with a busy machine's load. While
// any of the ratios `ratiosOf` reads from the figures `measure` takes is worse
// than a third of its goal, they are measured again, up to three times in all,
// and the measurement whose worst ratio is the least bad is kept: a load spike
// hits one of them, a regression every one.
double worstShortfall(const std::vector<Ratio>& ratios);
template<class Measure, class RatiosOf>
auto bestOfThree(Measure measure, RatiosOf ratiosOf)
{
    auto best = measure();
    for (int attempt = 2; attempt <= 3 && worstShortfall(ratiosOf(best)) > 1; ++attempt) {
        auto again = measure();
        std::fprintf(stderr, "measured again: worst ratio at %.3f, then %.3f of failing\n", worstShortfall(ratiosOf(best)),
                     worstShortfall(ratiosOf(again)));
        if (worstShortfall(ratiosOf(again)) < worstShortfall(ratiosOf(best)))
            best = std::move(again);
    }
    return best;
}

// The median of `values` (0 for none).
double median(std::vector<double> values);

// `world` installed as the platform, the settings in a scratch folder as the
// standard ones (defaults registered), a virtual clock, and the watcher and
// the store most measured parts read from; nothing is started.
struct BenchEnv {
    explicit BenchEnv(std::shared_ptr<SimWorld> world);
    ~BenchEnv();
    BenchEnv(const BenchEnv&) = delete;
    BenchEnv& operator=(const BenchEnv&) = delete;

    QString path(const char* name) const { return dir.filePath(QString::fromLatin1(name)); }

    QTemporaryDir dir;
    UserDefaults defaults{QStringLiteral("bench"), path("defaults.json")};
    VirtualScheduler scheduler;
    std::shared_ptr<SimWorld> world;
    std::unique_ptr<SpaceWatcher> watcher;
    std::unique_ptr<SpaceStore> store;
};

} // namespace lumivast::bench
