/*
 * Runs every event dispatch inside a catch-all, so a thrown failure becomes the general error
 * report and the loop continues.
 */
#include "ErrorReportingApplication.h"

#include "ErrorReport.h"

namespace florvane::platform {

ErrorReportingApplication::ErrorReportingApplication(int& argc, char** argv)
    : QApplication(argc, argv)
{
}

bool ErrorReportingApplication::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        reportCurrentException();
        // Returning false tells Qt the event was not handled.
        return false;
    }
}

} // namespace florvane::platform
