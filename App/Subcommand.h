#pragma once

#include "App/IntentCall.h"

#include <QString>
#include <QStringList>

#include <expected>
#include <optional>
#include <vector>

namespace lumivast {

// `lumivast <subcommand> …`: one intent of the running program, called over
// the session bus (callIntent). A client only: it needs no display and never
// becomes the running instance.
struct Subcommand {
    // In the order of kSubcommandForms.
    enum class Kind { switchSpace, lastSpace, moveWindow, switchProfile, currentSpace };

    Kind kind = Kind::lastSpace;
    QString argument; // SPACE or PROFILE, verbatim

    // Recognised only as the first argument (`arguments` without the program
    // name); the rest of the line is its own. Nothing when it is no
    // subcommand; the usage text when its arguments do not fit.
    static std::optional<std::expected<Subcommand, QString>> parse(const QStringList& arguments);
    const SubcommandForm& form() const;

    // One way to call the program, as the usage text lists it.
    struct UsageRow {
        QString call; // "lumivast --probe"
        QString title;
    };
    // The subcommands, then `more` rows, one a line under "usage: "; then what
    // SPACE means and the `notes`.
    static QString usage(const std::vector<UsageRow>& more = {}, const QStringList& notes = {});
};

} // namespace lumivast
