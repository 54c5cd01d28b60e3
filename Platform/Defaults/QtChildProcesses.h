#pragma once

#include "Platform/ChildProcesses.h"

namespace lumivast {

// Real processes through QProcess, on every platform (the simulated one included).
class QtChildProcesses final : public ChildProcesses {
public:
    std::optional<QString> startDetached(const QString& program, const QStringList& arguments,
                                         const std::map<QString, QString>& environment) override;
    std::optional<QByteArray> runReadingOutput(const QString& program, const QStringList& arguments) override;
};

} // namespace lumivast
