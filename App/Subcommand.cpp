#include "App/Subcommand.h"


#include <algorithm>

namespace lumivast {

const SubcommandForm& Subcommand::form() const
{
    return kSubcommandForms[std::size_t(kind)];
}

QString Subcommand::usage(const std::vector<UsageRow>& more, const QStringList& notes)
{
    std::vector<UsageRow> rows;
    for (const SubcommandForm& form : kSubcommandForms) {
        QString call = QStringLiteral("lumivast ") + QLatin1String(form.word);
        if (form.argument)
            call += QLatin1Char(' ') + QLatin1String(form.argument);
        rows.push_back({call, QLatin1String(form.title)});
    }
    rows.insert(rows.end(), more.begin(), more.end());
    qsizetype width = 31;
    for (const UsageRow& row : rows)
        width = std::max(width, row.call.size());
    QStringList lines;
    for (const UsageRow& row : rows) {
        lines.append((lines.isEmpty() ? QStringLiteral("usage: ") : QStringLiteral("       "))
                     + row.call.leftJustified(width + 2) + row.title);
    }
    lines.append(QStringLiteral("SPACE: Desktop number or Space name"));
    lines.append(notes);
    return lines.join(QLatin1Char('\n'));
}

std::optional<std::expected<Subcommand, QString>> Subcommand::parse(const QStringList& arguments)
{
    if (arguments.isEmpty())
        return std::nullopt;
    const SubcommandForm* form = subcommandForm(arguments.first().toStdString());
    if (!form)
        return std::nullopt;
    const qsizetype wanted = form->argument ? 2 : 1;
    if (arguments.size() != wanted)
        return std::unexpected(usage());
    return Subcommand{Kind(form - kSubcommandForms), form->argument ? arguments[1] : QString()};
}

} // namespace lumivast
