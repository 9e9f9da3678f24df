#pragma once

// The program entry (Project2): initialise the application, title it "Play",
// create the main window and the caption overlay, show the main window and
// run until it is closed. Returns the process exit status: 1 when start-up
// closed the window because of its settings, else 0.
int runProject2(int argc, char** argv);
