#pragma once

#include <QString>

namespace florvane::platform {

// The application title: the caption of every message box the player shows.
inline QString applicationTitle()
{
    return QStringLiteral("Play");
}

} // namespace florvane::platform
