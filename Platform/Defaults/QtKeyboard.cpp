#include "Platform/Defaults/QtKeyboard.h"

#include <QGuiApplication>

namespace lumivast {

Qt::KeyboardModifiers QtKeyboard::heldModifiers()
{
    return QGuiApplication::queryKeyboardModifiers();
}

} // namespace lumivast
