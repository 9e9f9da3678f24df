// Replaced by the real command as it is built.
#include "Commands.h"
#include <cstdio>

int florvane::tool::runInfoCommand(const QStringList&)
{
    std::fputs("florvane-tool: this command is not built yet\n", stderr);
    return 1;
}
