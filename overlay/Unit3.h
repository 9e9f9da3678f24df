#pragma once

#include "TForm3.h"

#include <QPointer>

// The one caption overlay of the run. Empty until the program entry creates
// it (after the main window), so the main window's handlers test it first;
// it empties itself again when the overlay is destroyed.
extern QPointer<TForm3> Form3;
