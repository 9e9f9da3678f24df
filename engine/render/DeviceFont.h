#pragma once

#include <QFont>
#include <QHash>
#include <QString>

namespace engine::render {

// The installed font that stands in for a font the movie names but does not
// carry: the generic _sans, _serif and _typewriter, the common Chinese faces
// by their Chinese and Latin names, and the usual Windows Latin faces.
// 'pixelSize' is in the units the caller draws in.
QFont deviceFont(const QString& name, int pixelSize, bool bold, bool italic);

// The family 'deviceFont' picks for 'name'.
QString deviceFamily(const QString& name);

// deviceFamily and deviceFont, with each name's family worked out once:
// every question to the font database is a fontconfig search, and text
// fields ask for their fonts each time they are laid out.
class DeviceFamilies {
public:
    QString family(const QString& name);
    QFont font(const QString& name, int pixelSize, bool bold, bool italic);

private:
    QHash<QString, QString> m_families;
};

} // namespace engine::render
