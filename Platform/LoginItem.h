#pragma once

#include <QString>

#include <expected>

namespace lumivast {

// Whether the program starts when the user logs in. Every call may fail; the
// failure carries the system's reason. Main thread.
class LoginItem {
public:
    virtual ~LoginItem() = default;
    virtual bool isEnabled() = 0;
    virtual std::expected<void, QString> enable() = 0;
    virtual std::expected<void, QString> disable() = 0;
};

} // namespace lumivast
