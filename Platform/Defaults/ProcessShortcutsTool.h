#pragma once

#include "Platform/ShortcutsTool.h"

namespace lumivast {

// The tool as a program at its fixed path, started as a child process.
class ProcessShortcutsTool final : public ShortcutsTool {
public:
    static inline const QString kPath = QStringLiteral("/usr/bin/shortcuts");

    std::optional<QByteArray> listing() override;
    std::optional<QString> run(const QString& name) override;
};

} // namespace lumivast
