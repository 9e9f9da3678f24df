#pragma once

#include <QApplication>

namespace florvane::platform {

// The application object. Qt lets no exception through its event loop, so
// every event is dispatched inside a catch that turns an escaping failure
// into the general error report; the handler that threw is abandoned and the
// program goes on with the next event.
class ErrorReportingApplication : public QApplication {
    Q_OBJECT

public:
    ErrorReportingApplication(int& argc, char** argv);

    bool notify(QObject* receiver, QEvent* event) override;
};

} // namespace florvane::platform
