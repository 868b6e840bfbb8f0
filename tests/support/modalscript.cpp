#include "modalscript.h"

#include <QApplication>
#include <QTimer>
#include <QWidget>

namespace {

QWidget *activeModalOrPopup()
{
    if (QWidget *popup = QApplication::activePopupWidget())
        return popup;
    return QApplication::activeModalWidget();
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
    if (steps.isEmpty()) {
        timer->stop();
        return;
    }
    if (running)
        return;
    QWidget *widget = activeModalOrPopup();
    if (--remainingPolls < 0) {
        failed = true;
        timer->stop();
        if (widget)
            widget->close();
        return;
    }
    if (!widget || !widget->isVisible() || handled.contains(widget))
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
