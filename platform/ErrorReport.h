#pragma once

#include <QString>
#include <QStringList>

#include <exception>
#include <functional>

class QObject;
class QWidget;

namespace florvane::platform {

// The general error report: a failure that escapes an event handler is shown
// in a modal box captioned with the application title, with the stop icon
// and the failure's text, and the program goes on.

// The failure's text as the report shows it: a full stop is added when the
// last character sorts after ".".
QString errorReportText(const QString& failureText);

// Shows the report for the exception being handled (call from a catch block).
void reportCurrentException();

// Runs 'handler', reporting whatever it throws; for handlers that do not run
// from an event (the form's show handler runs inside show()).
void runReported(const std::function<void()>& handler);

// The report's box carries this dynamic property, so that application-wide
// key filters can leave its keys alone.
inline constexpr char ErrorReportProperty[] = "florvaneErrorReport";

// Whether 'receiver' is the report's box, or the window of one.
bool belongsToErrorReport(const QObject* receiver);

// Takes over the report for its lifetime and records every text instead of
// showing a box. For tests; the previous one is back when it is destroyed.
class ErrorReportInterceptor {
public:
    ErrorReportInterceptor();
    ~ErrorReportInterceptor();
    ErrorReportInterceptor(const ErrorReportInterceptor&) = delete;
    ErrorReportInterceptor& operator=(const ErrorReportInterceptor&) = delete;

    const QStringList& texts() const { return texts_; }

private:
    friend void showErrorReport(const QString& text);

    QStringList texts_;
    ErrorReportInterceptor* previous_;
};

// Shows 'text' (already with its full stop) in the report's box and waits.
void showErrorReport(const QString& text);

} // namespace florvane::platform
