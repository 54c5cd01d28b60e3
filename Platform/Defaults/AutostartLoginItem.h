#pragma once

#include "Platform/LoginItem.h"

namespace lumivast {

// The desktop's way: an entry in the user's XDG autostart folder that starts
// this executable.
class AutostartLoginItem final : public LoginItem {
public:
    // `folder` empty: $XDG_CONFIG_HOME/autostart; `command` empty: this executable.
    explicit AutostartLoginItem(QString folder = {}, QString command = {});
    bool isEnabled() override;
    std::expected<void, QString> enable() override;
    std::expected<void, QString> disable() override;
    QString entryPath() const;

private:
    QString m_folder;
    QString m_command;
};

} // namespace lumivast
