#pragma once

// The part of a packed folder that lets the player run where Qt is not
// installed: the shared libraries it needs beyond a base Debian 12 desktop
// in lib/, the Qt plugins it loads in plugins/, a qt.conf that points Qt
// there, and run paths that point every copied binary at lib/.

#include <QString>

namespace florvane::tool {

// True for a library that every Debian 12 desktop has, so that a portable
// folder leaves it out: the C library and the compiler's C++ runtime, the
// X11 and xcb protocol libraries, OpenGL, the sound server's client
// libraries, fontconfig and freetype, and the libraries of Debian's
// required set that these pull in. What a base library needs is left to
// the desktop as well. 'soname' is a
// file name such as "libQt6Core.so.6".
bool isBaseLibrary(const QString& soname);

// Adds the portable runtime to 'folder', which holds the player as
// 'player' (a file name inside it). Returns an error text, or an empty
// string on success; prints what it copied.
QString addPortableRuntime(const QString& folder, const QString& player);

} // namespace florvane::tool
