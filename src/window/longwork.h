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

// A wait cursor, and after a moment a window-modal dialog "请稍候" with a progress
// bar, while work runs on the GUI thread. Progress reports serve the event loop but
// keep user input out and put off closing until the command has returned. No
// cancel: a half-filled grid would be worse.
class LongWork : public QObject
{
public:
    // Thrown by progress() once the user chose to stop waiting.
    struct Stopped {
    };

    LongWork(QWidget *window, const QString &label);
    ~LongWork() override;

    // For work that only waits on a disk: once done and total stand still for the
    // stall delay, the user may stop waiting, and progress() then throws Stopped.
    void allowStopWhenStalled();

    void progress(qint64 done, qint64 total);
    Progress reporter();
    void setLabel(const QString &text);

    // Object names, by which tests find the progress window and its stop button.
    static const char *const progressWindowName;

    // A seam for the tests.
    struct Timing {
        qint64 windowDelayMs = 500;
        qint64 serveEveryMs = 50;
        qint64 stallDelayMs = 10000;
    };
    static void setTiming(const Timing &timing);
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
