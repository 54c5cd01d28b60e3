#include "UI/Search/KeyPanel.h"

namespace lumivast {

KeyPanel::KeyPanel(Scheduler& scheduler, Level level, QWidget* parent)
    : Panel(scheduler, Options{.takesKeys = true, .clickThrough = false, .level = level}, parent)
{
}

void KeyPanel::keysLost()
{
    if (onResign)
        onResign();
}

} // namespace lumivast
