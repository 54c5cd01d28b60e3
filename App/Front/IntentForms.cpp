#include "App/Front/HandOver.h"
#include "App/Front/IntentCall.h"

#include <cstdio>

namespace lumivast {

IntentIO IntentIO::standardStreams()
{
    return {[](const std::string& line) { std::printf("%s\n", line.c_str()); },
            [](const std::string& line) { std::fprintf(stderr, "%s\n", line.c_str()); }};
}

const SubcommandForm* subcommandForm(std::string_view word)
{
    for (const SubcommandForm& form : kSubcommandForms) {
        if (word == form.word)
            return &form;
    }
    return nullptr;
}

int reportOutcome(const SubcommandForm& form, const std::optional<std::string>& failure, const std::string& value,
                  const IntentIO& io)
{
    if (failure) {
        if (io.err)
            io.err("lumivast: " + *failure);
        return 1;
    }
    if (std::string_view(form.word) == "current-space" && io.out)
        io.out(value);
    return 0;
}

std::string unansweredMessage(std::chrono::milliseconds timeout)
{
    return "Lumivast did not answer within " + secondsText(timeout) + " s";
}

} // namespace lumivast
