#include "Platform/PanelWindows.h"

#include <QWindow>

namespace lumivast {

void PanelWindows::bringToUser(QWindow* window)
{
    if (window)
        window->requestActivate();
}

} // namespace lumivast
