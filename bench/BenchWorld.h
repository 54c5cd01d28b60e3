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
    void dismiss() override {} // none is ever up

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
// machine moves both), printed as `name` with both figures and its goal. A
// ratio worse than a third of its goal fails the benchmark, the quick run of
// ./test included.
enum class Better { higher, lower };
void ratio(benchmark::State& state, const std::string& name, double figure, double anchor, double goal, Better better);
// A figure taken once, such as a cold opening, swings with a busy machine's
// load. While `figures`' ratio (lower is better) is worse than a third of its
// goal, they are measured again, up to three times in all, and the best
// measurement is kept: a load spike hits one of them, a regression every one.
template<class Figures, class Ratio, class Measure>
Figures bestAttempt(Figures figures, Ratio ratio, double goal, Measure measure)
{
    for (int attempt = 1; attempt < 3 && ratio(figures) > goal * 3; ++attempt) {
        Figures again = measure();
        std::fprintf(stderr, "measured again: ratio %.3f, then %.3f\n", ratio(figures), ratio(again));
        if (ratio(again) < ratio(figures))
            figures = std::move(again);
    }
    return figures;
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
