#include "App/Modules/Diagnostics/DesktopStart.h"

#include "Foundation/Log.h"
#include "Foundation/QtScheduler.h"
#include "Platform/Platform.h"

#include <QEventLoop>

#include <cstdio>

namespace lumivast {

bool chooseDesktop(PlatformChoice& choice)
{
    choice = choosePlatform();
    if (!choice.error.isEmpty()) {
        std::fprintf(stderr, "lumivast: %s\n", qPrintable(choice.error));
        return false;
    }
    return true;
}

void installDesktop(const PlatformChoice& choice)
{
    qCInfo(lcApp).noquote() << "Managing" << choice.reason;
    Platform::install(choice.create());
}

void printLine(const QString& line)
{
    std::printf("%s\n", line.toUtf8().constData());
    std::fflush(stdout);
}

QString boolText(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

void waitOn(QtScheduler& clock, Duration delay)
{
    QEventLoop loop;
    WorkItem wake = clock.after(delay, [&loop] { loop.quit(); });
    loop.exec();
}

} // namespace lumivast
