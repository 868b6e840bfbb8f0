#ifndef MODALSCRIPT_H
#define MODALSCRIPT_H

#include <QList>
#include <QObject>
#include <QPointer>
#include <QQueue>
#include <functional>

class QTimer;
class QWidget;

// Answers the modal dialogs and popup menus that a blocking call opens, in the
// order they appear. Arm it before the call; each step runs once on the next
// new modal or popup widget, from the event loop that widget runs. A step
// that does not recognise its widget, a widget still open when time runs
// out, and a widget that appears when no step is left are closed, so that a
// failing test fails instead of hanging. Progress windows are let be.
class ModalScript : public QObject
{
    Q_OBJECT

public:
    // Returns whether the widget was the one expected.
    using Step = std::function<bool(QWidget *)>;

    explicit ModalScript(int timeoutMs = 10000);
    ~ModalScript() override;

    ModalScript &then(Step step);

    // Every step ran on the widget it expected.
    bool finished() const { return steps.isEmpty() && !running && !failed; }

private:
    void poll();

    QTimer *timer;
    QQueue<Step> steps;
    QList<QPointer<QWidget>> handled;
    bool running = false;
    bool failed = false;
    int remainingPolls;
};

#endif
