// Shows a window of each kind the program makes, on the X display DISPLAY names, in an application set up as the
// program sets itself up (BrandIcon::giveWindowsTheIcon), for the real desktop's window-icon case:
// window-icons-helper. For each kind in turn it prints "KIND WINDOW-ID" once the window is shown and drawn, and
// goes on to the next when a line comes on its standard input; it ends after the last.
#include "Foundation/VirtualScheduler.h"
#include "Platform/Platform.h"
#include "Platform/Sim/SimPlatform.h"
#include "UI/Alerts/AlertService.h"
#include "UI/MenuBar/BrandIcon.h"
#include "UI/Menus/MenuAdapter.h"
#include "UI/Panels/Panel.h"

#include <QApplication>
#include <QAbstractItemView>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QMenu>
#include <QToolTip>
#include <QWidget>
#include <QWindow>

#include <cstdio>
#include <functional>
#include <iostream>
#include <string>

using namespace lumivast;

namespace {

// Shows what `open` opens, says which window it is once drawn, waits for the word to go on, then closes it.
bool present(const char* kind, const std::function<QWidget*()>& open)
{
    QWidget* window = open();
    const QDeadlineTimer deadline(20000);
    while (!deadline.hasExpired() && !(window && window->windowHandle() && window->windowHandle()->isExposed()))
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    if (!window || !window->windowHandle() || !window->windowHandle()->isExposed()) {
        std::printf("%s none\n", kind);
        std::fflush(stdout);
        return false;
    }
    QCoreApplication::processEvents();
    std::printf("%s %lu\n", kind, static_cast<unsigned long>(window->winId()));
    std::fflush(stdout);
    std::string line;
    std::getline(std::cin, line);
    window->close();
    QCoreApplication::processEvents();
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    BrandIcon::giveWindowsTheIcon(app);
    Platform::install(SimPlatform::create(SimWorld::defaultWorld()));
    VirtualScheduler scheduler;

    // A window of its own, as the settings window.
    QWidget window(nullptr, Qt::Window);
    window.resize(320, 200);
    present("window", [&] {
        window.show();
        return &window;
    });
    // An alert.
    const Alert alert{.style = Alert::Style::standard,
                      .messageText = QStringLiteral("A question"),
                      .informativeText = QString(),
                      .buttons = {QStringLiteral("OK")},
                      .dismissal = Alert::Dismissal(0)};
    const std::unique_ptr<QDialog> dialog = MessageBoxAlertService::dialogFor(alert);
    present("alert", [&] {
        dialog->show();
        return dialog.get();
    });
    // A panel, as the HUD and the overview.
    Panel panel(scheduler, {});
    panel.resize(200, 100);
    present("panel", [&] {
        panel.present();
        return &panel;
    });
    // The status menu, as a click opens it.
    MenuItem row;
    row.title = QStringLiteral("Desktop 1");
    row.action = [] {};
    present("menu", [&]() -> QWidget* { return MenuAdapter::popUp({row}, scheduler, QPoint(40, 40)); });
    // A tooltip.
    present("tooltip", [&]() -> QWidget* {
        QToolTip::showText(QPoint(60, 60), QStringLiteral("A tooltip"));
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (top->windowType() == Qt::ToolTip && top->isVisible())
                return top;
        }
        return nullptr;
    });
    // A list that drops down, as the settings window's.
    QComboBox list;
    list.addItems({QStringLiteral("One"), QStringLiteral("Two")});
    list.show();
    present("list", [&]() -> QWidget* {
        list.showPopup();
        return list.view()->window();
    });
    return 0;
}
