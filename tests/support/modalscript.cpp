#include "support/modalscript.h"

#include "window/longwork.h"

#include <QApplication>
#include <QTimer>
#include <QWidget>

namespace {

// The modal or popup widget a step could answer; the editor's own progress
// window is only watched, never answered.
QWidget *activeModalOrPopup()
{
    if (QWidget *popup = QApplication::activePopupWidget())
        return popup;
    QWidget *modal = QApplication::activeModalWidget();
    return modal && modal->objectName() == QLatin1String(LongWork::progressWindowName) ? nullptr : modal;
}

} // namespace

ModalScript::ModalScript(int timeoutMs)
    : timer(new QTimer(this))
    , remainingPolls(timeoutMs / 10)
{
    connect(timer, &QTimer::timeout, this, &ModalScript::poll);
    timer->start(10);
}

ModalScript::~ModalScript() = default;

ModalScript &ModalScript::then(Step step)
{
    steps.enqueue(std::move(step));
    return *this;
}

void ModalScript::poll()
{
    if (running)
        return;
    QWidget *widget = activeModalOrPopup();
    const bool unanswered = widget && widget->isVisible() && !handled.contains(widget);
    // A dialog that no step is left for would block the test for ever.
    if (unanswered && steps.isEmpty()) {
        failed = true;
        widget->close();
        return;
    }
    // So would one that a step answered without closing it.
    const bool answeredButOpen = widget && widget->isVisible() && handled.contains(widget);
    if (--remainingPolls < 0 && (!steps.isEmpty() || answeredButOpen)) {
        failed = true;
        timer->stop();
        if (widget)
            widget->close();
        return;
    }
    if (!unanswered)
        return;
    handled.append(widget);
    running = true;
    // The step may open a nested modal loop; run it outside this timer's slot
    // so that polling goes on inside that loop.
    QTimer::singleShot(0, this, [this, widget = QPointer<QWidget>(widget)] {
        const Step step = steps.dequeue();
        running = false;
        if (!widget || !step(widget)) {
            failed = true;
            if (widget)
                widget->close();
        }
    });
}
