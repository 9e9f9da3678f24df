#include "Project2.h"

#include "ApplicationTitle.h"
#include "ErrorReportingApplication.h"
#include "TForm1.h"
#include "Unit3.h"

int runProject2(int argc, char** argv)
{
    florvane::platform::ErrorReportingApplication application(argc, argv);
    // The title captions message boxes; it is not a display name, which Qt
    // would append to every window title.
    QCoreApplication::setApplicationName(florvane::platform::applicationTitle());

    TForm1 Form1;
    // The caption overlay: created hidden after the main window, owned by
    // no other window.
    TForm3 overlay;
    Form3 = &overlay;
    Form1.show(); // runs FormShow first
    if (Form1.closedAtStartup())
        return 1;
    return application.exec();
}
