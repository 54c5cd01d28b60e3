#pragma once

#include "Platform/PanelWindows.h"

#include <optional>
#include <vector>

namespace lumivast {

// The simulated system has no window manager to tell: it records each panel
// it is handed, with its traits, in order, and each window brought to the user (activated as it asks).
class SimPanelWindows final : public PanelWindows {
public:
    struct Prepared {
        const QWindow* window = nullptr;
        PanelTraits traits;
    };

    void preparePanel(QWindow* window, const PanelTraits& traits) override { prepared.push_back({window, traits}); }
    void bringToUser(QWindow* window) override
    {
        broughtToUser.push_back(window);
        PanelWindows::bringToUser(window);
    }
    std::optional<std::uint64_t> keyboardWindow(QWindow*) const override { return keyboardHolder; }

    // The traits the window was last shown with.
    std::optional<PanelTraits> traitsOf(const QWindow* window) const
    {
        for (auto it = prepared.rbegin(); it != prepared.rend(); ++it) {
            if (it->window == window)
                return it->traits;
        }
        return std::nullopt;
    }

    std::vector<Prepared> prepared;
    std::vector<const QWindow*> broughtToUser;
    // What keyboardWindow() answers: set by tests.
    std::optional<std::uint64_t> keyboardHolder;
};

} // namespace lumivast
