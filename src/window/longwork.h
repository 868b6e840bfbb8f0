#ifndef LONGWORK_H
#define LONGWORK_H

#include "base/progress.h"

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <memory>

class QLabel;
class QProgressBar;
class QWidget;

// Keeps the window alive while a load, a save or a command on a large table
// runs on the GUI thread: a wait cursor at once and, once the work has taken
// half a second, a window-modal QDialog titled "请稍候" with a QProgressBar.
// Progress reports run QCoreApplication::processEvents every 50 ms from the
// start, so the desktop never takes the program for hung and assistive tools
// get their answers, while real input stays queued for after the work. An
// event filter on qApp refuses any input sent to a widget directly and every
// QCloseEvent: the progress window cannot be dismissed, and a request to
// close the main window is carried out once the command has returned.
// There is no cancel button: a half-filled grid would be worse than waiting.
// Work that only waits on a disk may be left instead (allowStopWhenStalled):
// once it has not moved for a while, the progress window offers to stop
// waiting, and takes input for that button alone.
class LongWork : public QObject
{
public:
    // Thrown by progress() once the user chose to stop waiting.
    struct Stopped {};

    LongWork(QWidget *window, const QString &label);
    ~LongWork() override;

    // Lets the user stop waiting once done and total have not changed for
    // the stall delay: progress() then throws Stopped, every time after.
    void allowStopWhenStalled();

    // Cheap enough to call for every few thousand cells; the work must leave
    // the grid in order when it calls, since painting and assistive tools
    // look at it from here.
    void progress(qint64 done, qint64 total);
    Progress reporter();
    // Says what the work is doing now, in place of the label it began with.
    void setLabel(const QString &text);

    // The progress window's object name, by which tests find it.
    static const char *const progressWindowName;

    // A seam for the tests: how long work runs before the progress window
    // shows, how often progress reports serve the event loop, and how long
    // work that may be left stands still before stopping is offered.
    struct Timing {
        qint64 windowDelayMs = 500;
        qint64 serveEveryMs = 50;
        qint64 stallDelayMs = 10000;
    };
    static void setTiming(const Timing &timing);
    // The stop button's object name.
    static const char *const stopButtonName;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void showProgressWindow();
    void offerToStop();
    bool inProgressWindow(QObject *object) const;

    QWidget *window;
    QString label;
    QElapsedTimer sinceStart;
    QElapsedTimer sinceServed;
    std::unique_ptr<QWidget> progressWindow;
    QLabel *labelShown = nullptr;
    QProgressBar *bar = nullptr;
    bool closeRefused = false;
    bool stoppable = false;
    bool stopOffered = false;
    bool stopChosen = false;
    qint64 lastDone = -1;
    qint64 lastTotal = -1;
    QElapsedTimer sinceMoved;
};

#endif
