#pragma once

#include "Platform/Keyboard.h"

namespace lumivast {

// The desktop's answer, through Qt's query of the keyboard.
class QtKeyboard final : public Keyboard {
public:
    Qt::KeyboardModifiers heldModifiers() override;
};

} // namespace lumivast
