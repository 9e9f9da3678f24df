#pragma once

// The subcommands of florvane-tool. Each takes the arguments after its own
// name and returns the process exit status.

#include <QStringList>

namespace florvane::tool {

int runSettingsCommand(const QStringList& args);
int runInfoCommand(const QStringList& args);
int runRenderCommand(const QStringList& args);
int runPackCommand(const QStringList& args);
int runAudioCommand(const QStringList& args);
int runRunCommand(const QStringList& args);

} // namespace florvane::tool
