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

// Keeps the window served while a load, a save or a command runs on the GUI
// thread: a wait cursor, and after a moment a window-modal QDialog titled
// "请稍候" with a QProgressBar. Progress reports serve the event loop
// (QCoreApplication::processEvents) but keep user input out, refuse every
// QCloseEvent, and close the main window once the command has returned if
// that was asked meanwhile. No cancel: a half-filled grid would be worse.
// Work that only waits on a disk may be left (allowStopWhenStalled).
class LongWork : public QObject
{
public:
    // Thrown by progress() once the user chose to stop waiting.
    struct Stopped {
    };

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
