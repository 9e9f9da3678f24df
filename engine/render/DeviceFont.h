#pragma once

#include <QFont>
#include <QString>

namespace engine::render {

// The installed font that stands in for a font the movie names but does not
// carry: the generic _sans, _serif and _typewriter, the common Chinese faces
// by their Chinese and Latin names, and the usual Windows Latin faces.
// 'pixelSize' is in the units the caller draws in.
QFont deviceFont(const QString& name, int pixelSize, bool bold, bool italic);

// The family 'deviceFont' picks for 'name'.
QString deviceFamily(const QString& name);

} // namespace engine::render
