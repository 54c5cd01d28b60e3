#include "App/Doors/Loopback.h"
#include "Platform/PlatformFallback.h"
#include "Platform/Sim/SimPlatform.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>

#include <malloc.h>

#include <benchmark/benchmark.h>

// One main for every benchmark file in this folder; Qt objects (widgets among them) need an application.
int main(int argc, char** argv)
{
    // The tray image and the menus are redrawn from fresh buffers of a few
    // hundred kilobytes; keep freed heap instead of handing it back to the
    // system and faulting it in again on every redraw.
    mallopt(M_TRIM_THRESHOLD, 8 * 1024 * 1024);
    // Widgets measured offscreen, at device pixel ratio 2.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("QT_SCALE_FACTOR"))
        qputenv("QT_SCALE_FACTOR", "2");
    // A runtime folder of the run's own: else Qt and the sound server's client make theirs in the temporary
    // folder, and they outlive the run.
    QTemporaryDir runtime;
    if (runtime.isValid())
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
    QApplication app(argc, argv);
    // A benchmark that installs nothing measures the built-in simulated world.
    lumivast::setFallbackPlatform([] { return lumivast::SimPlatform::create(lumivast::SimWorld::defaultWorld()); });
    lumivast::LoopbackModule::module().setPath(QStringLiteral(LUMIVAST_LOOPBACK_MODULE));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
