#pragma once

class QWidget;

namespace florvane::platform {

// Makes the window manager keep 'window' with 'owner': in the owner's
// stacking layer and above it, so that a top-most strip stays over an owner
// that the window manager has raised into its full-screen layer. A null
// owner gives the window back to the application as a whole (the owner of
// every window of the program, as it is after start-up). Does nothing where
// the windows are not X11 windows.
void setWindowOwner(QWidget* window, QWidget* owner);

} // namespace florvane::platform
