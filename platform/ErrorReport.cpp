/*
 * Shows failure texts as application-modal critical message boxes, or collects them into the
 * innermost ErrorReportInterceptor while one is alive. Interceptors form a stack through
 * previous_, so they must be destroyed in reverse order of creation. reportCurrentException and
 * runReported turn the exception in flight into text. belongsToErrorReport recognises such a box
 * by a property set on it.
 */
#include "ErrorReport.h"

#include "ApplicationTitle.h"
#include "CodePageText.h"

#include <QApplication>
#include <QMessageBox>
#include <QWidget>
#include <QWindow>

namespace florvane::platform {

namespace {

// The innermost live interceptor; only the UI thread reports failures.
ErrorReportInterceptor* activeInterceptor = nullptr;

} // namespace

QString errorReportText(const QString& failureText)
{
    // A period is added when the last character sorts above '.': "disk full" becomes "disk full.",
    // while "done!" and "x)" stay as they are, because '!' and ')' sort below '.'; empty text
    // stays empty.
    if (!failureText.isEmpty() && failureText.back() > QLatin1Char('.'))
        return failureText + QLatin1Char('.');
    return failureText;
}

ErrorReportInterceptor::ErrorReportInterceptor()
    : previous_(activeInterceptor)
{
    // Pushes this interceptor on the stack; the destructor pops it.
    activeInterceptor = this;
}

ErrorReportInterceptor::~ErrorReportInterceptor()
{
    activeInterceptor = previous_;
}

void showErrorReport(const QString& text)
{
    if (activeInterceptor) {
        activeInterceptor->texts_.append(text);
        return;
    }
    QMessageBox box(QMessageBox::Critical, applicationTitle(), text, QMessageBox::Ok);
    // This property is what belongsToErrorReport looks for.
    box.setProperty(ErrorReportProperty, true);
    box.setWindowModality(Qt::ApplicationModal);
    box.exec();
}

void reportCurrentException()
{
    QString text;
    try {
        // Rethrows the exception in flight, so this must be called from inside a catch handler;
        // with no active exception, throw; calls std::terminate.
        throw;
    } catch (const std::exception& e) {
        // Texts may carry settings bytes, which are in the settings' code page.
        text = codePageText(e.what());
    } catch (...) {
        text = QStringLiteral("Unknown failure");
    }
    showErrorReport(errorReportText(text));
}

void runReported(const std::function<void()>& handler)
{
    try {
        handler();
    } catch (...) {
        reportCurrentException();
    }
}

bool belongsToErrorReport(const QObject* receiver)
{
    if (!receiver)
        return false;
    const QWidget* widget = nullptr;
    if (receiver->isWidgetType()) {
        // A widget counts through its top-level window, so every child of the box belongs to it.
        widget = static_cast<const QWidget*>(receiver)->window();
    } else if (receiver->isWindowType()) {
        // Real key input reaches the native window first; find its widget.
        for (QWidget* topLevel : QApplication::topLevelWidgets()) {
            if (topLevel->windowHandle() == receiver) {
                widget = topLevel;
                break;
            }
        }
    }
    return widget && widget->property(ErrorReportProperty).toBool();
}

} // namespace florvane::platform
