#ifndef LONGWORK_H
#define LONGWORK_H

#include "format/progress.h"

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <memory>

class QProgressBar;
class QWidget;

// Keeps the window alive while a load, a save or a command on a large table
// runs on the GUI thread: a wait cursor at once, and once the work has taken
// half a second a small modal progress window titled "请稍候", made the
// active window so that assistive tools announce it; it hands activation
// back to the main window when the work is over. Progress reports serve the
// event loop every 50 ms from the start, so the desktop never takes the
// program for hung and assistive tools get their answers, the progress
// window's text and value among them.
//
// Nothing but painting and such requests reaches the program meanwhile.
// Progress reports leave real input queued for after the work, and while a
// LongWork lives it refuses any input that is sent to a widget directly and
// every close request: the progress window cannot be dismissed, and a
// request to close the main window is carried out once the command that did
// the work has returned.
// There is no cancel button: a half-filled grid would be worse than waiting.
class LongWork : public QObject
{
public:
    LongWork(QWidget *window, const QString &label);
    ~LongWork() override;

    // Cheap enough to call for every few thousand cells; the work must leave
    // the grid in order when it calls, since painting and assistive tools
    // look at it from here.
    void progress(qint64 done, qint64 total);
    // The same, for work that takes a Progress.
    Progress reporter();

    // The progress window's object name, by which tests find it.
    static const char *const progressWindowName;

    // How long work runs before the progress window shows; tests shorten it.
    static void setWindowDelayMs(qint64 ms);
    // How often progress reports serve the event loop; tests make it every time.
    static void setServeEveryMs(qint64 ms);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void showProgressWindow();

    QWidget *window;
    QString label;
    QElapsedTimer sinceStart;
    QElapsedTimer sinceServed;
    std::unique_ptr<QWidget> progressWindow;
    QProgressBar *bar = nullptr;
    bool closeRefused = false;
};

#endif
