#pragma once

#include "Core/Commands/SpaceCommand.h"
#include "Core/Spaces/SpaceContents.h"
#include "Core/Spaces/SpaceModel.h"

#include <QString>

#include <functional>
#include <optional>

namespace lumivast {

struct SavedSpace;

// Where every front (the status menu, the bus, the HTTP API, URLs, the
// shortcuts) hands what the user asked for. Commands name their Space by
// number, name or "current"; the few calls that take a Space act on exactly
// that one, as a menu item chosen on it does. Main thread only.
class CommandSink {
public:
    virtual ~CommandSink() = default;

    virtual void perform(const SpaceCommand& command) = 0;
    // What the user was told went wrong; nothing when the command went through.
    using Answer = std::function<void(const std::optional<QString>& failure)>;
    // As `perform`, for a front that answers its caller: `answer` hears once,
    // perhaps later (a window move), whether the command failed.
    virtual void perform(const SpaceCommand& command, Answer answer)
    {
        perform(command);
        answer(std::nullopt);
    }
    // A switch to exactly this Space, as the program's own (no back-and-forth).
    virtual void switchTo(const Space& space) = 0;
    virtual void moveFrontWindow(const Space& space) = 0;
    virtual void setUp(const Space& space) = 0;
    virtual void editSpace(const Space& space) = 0;
    virtual void refreshPreviews() = 0;
    virtual void restoreSaved(const SavedSpace& saved) = 0;
    // A front that could not make a command of what it was given says so.
    virtual void reportError(const QString& message) = 0;
    // The overview's own key: opens it, walks its tiles while Option is held, or closes it.
    virtual void overviewHotKey() = 0;
    // Waits for a letter to set a window mark (`set`) or jump to one.
    virtual void captureMark(bool set) = 0;
    // Goes to a window (switching to its Space first when needed) and raises it.
    virtual void goToWindow(const SpaceContents::WindowInfo& window) = 0;
    // Brings a window to the current Space, saying so when it cannot.
    virtual void bringWindowHere(const SpaceContents::WindowInfo& window) = 0;
};

} // namespace lumivast
