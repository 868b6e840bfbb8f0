#include "window/longwork.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWindow>

namespace {

constexpr int kSteps = 1000;
constexpr int kWindowWidth = 360;

LongWork::Timing timing;

bool isUserInput(QEvent::Type type)
{
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::ContextMenu:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel:
    case QEvent::TabletPress:
    case QEvent::TabletMove:
    case QEvent::TabletRelease:
    case QEvent::NativeGesture:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::DragLeave:
    case QEvent::Drop:
    case QEvent::InputMethod:
        return true;
    default:
        return false;
    }
}

} // namespace

const char *const LongWork::progressWindowName = "longWorkProgress";
const char *const LongWork::stopButtonName = "longWorkStop";

void LongWork::setTiming(const Timing &newTiming)
{
    timing = newTiming;
}

void LongWork::allowStopWhenStalled()
{
    stoppable = true;
    sinceMoved.start();
}

LongWork::LongWork(QWidget *window, const QString &label)
    : window(window)
    , label(label)
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    qApp->installEventFilter(this);
    sinceStart.start();
    sinceServed.start();
}

LongWork::~LongWork()
{
    // The main window takes activation back from the progress window, which
    // tells assistive tools that the work is over; not when the user has
    // gone to another program meanwhile.
    const bool handBack = progressWindow && QApplication::activeWindow() == progressWindow.get();
    progressWindow.reset();
    if (handBack)
        window->activateWindow();
    qApp->removeEventFilter(this);
    QApplication::restoreOverrideCursor();
    // Input that came while the work ran was put aside by the progress
    // reports; the event loop the command returns to handles it when it next
    // wakes, which without this would be only on the next input: a
    // right-click made during the work would open its menu then, to be
    // closed at once by that next click.
    if (QAbstractEventDispatcher *dispatcher = QAbstractEventDispatcher::instance())
        dispatcher->wakeUp();
    if (closeRefused) {
        // Closed once the command has returned to the event loop it was
        // started from, and not in a dialog that the command opens next (the
        // save dialog after gathering the grid): QObject::deleteLater waits
        // for exactly that.
        auto *replay = new QObject(qApp);
        connect(replay, &QObject::destroyed, window, &QWidget::close);
        replay->deleteLater();
    }
}

void LongWork::progress(qint64 done, qint64 total)
{
    if (stopChosen)
        throw Stopped();
    if (stoppable && (done != lastDone || total != lastTotal)) {
        lastDone = done;
        lastTotal = total;
        sinceMoved.restart();
    }
    const bool windowDue = !progressWindow && sinceStart.elapsed() >= timing.windowDelayMs;
    if (!windowDue && sinceServed.elapsed() < timing.serveEveryMs)
        return;
    sinceServed.restart();
    if (windowDue)
        showProgressWindow();
    if (bar)
        bar->setValue(total > 0 ? int(done * kSteps / total) : 0);
    if (stoppable && !stopOffered && progressWindow && sinceMoved.elapsed() >= timing.stallDelayMs)
        offerToStop();
    // Real input stays queued for after the work; only painting, the
    // desktop's requests and assistive tools' questions are handled here.
    // Once stopping is offered, input is handled, for the stop button; the
    // event filter drops what is meant for any other widget.
    QCoreApplication::processEvents(stopOffered ? QEventLoop::AllEvents : QEventLoop::ExcludeUserInputEvents);
    if (stopChosen)
        throw Stopped();
}

Progress LongWork::reporter()
{
    return [this](qint64 done, qint64 total) { progress(done, total); };
}

void LongWork::setLabel(const QString &text)
{
    label = text;
    if (labelShown) {
        labelShown->setText(text);
        progressWindow->adjustSize();
    }
}

void LongWork::showProgressWindow()
{
    // A dialog, so that assistive tools are told it is one, but never run
    // with exec() and without buttons: the keys and close requests that
    // would dismiss it are refused while the work lives. Not
    // QProgressDialog, whose setValue handles user input itself.
    progressWindow = std::make_unique<QDialog>(window, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    progressWindow->setObjectName(QLatin1String(progressWindowName));
    progressWindow->setWindowTitle(QStringLiteral("请稍候"));
    progressWindow->setWindowModality(Qt::WindowModal);
    auto *layout = new QVBoxLayout(progressWindow.get());
    labelShown = new QLabel(label);
    labelShown->setWordWrap(true);
    layout->addWidget(labelShown);
    bar = new QProgressBar;
    bar->setRange(0, kSteps);
    layout->addWidget(bar);
    progressWindow->setFixedWidth(kWindowWidth);
    progressWindow->adjustSize();
    progressWindow->move(window->frameGeometry().center() - progressWindow->rect().center());
    progressWindow->show();
    // Activated, so that its appearance is an event that assistive tools
    // announce with its name (a new active window), as a user who cannot see
    // it appear would otherwise learn of it only when the work is over: a
    // desktop that focuses the window under the pointer leaves it inactive.
    // Input to it is refused like any other while the work runs. Should the
    // user have gone to another program meanwhile, the desktop's own rules
    // against taking the focus from it decide.
    progressWindow->activateWindow();
}

void LongWork::offerToStop()
{
    stopOffered = true;
    auto *text = new QLabel(QStringLiteral("磁盘已有 %1 秒没有回应。可以停止等待：表格仍留在窗口中，原文件不会被改动。")
                                .arg(timing.stallDelayMs / 1000));
    text->setWordWrap(true);
    auto *stop = new QPushButton(QStringLiteral("停止等待"));
    stop->setObjectName(QLatin1String(stopButtonName));
    connect(stop, &QPushButton::clicked, this, [this] { stopChosen = true; });
    progressWindow->layout()->addWidget(text);
    progressWindow->layout()->addWidget(stop);
    progressWindow->adjustSize();
    stop->setDefault(true);
    stop->setFocus();
    progressWindow->activateWindow();
}

// The progress window, its widgets and the QWindow that passes them their input.
bool LongWork::inProgressWindow(QObject *object) const
{
    if (!progressWindow)
        return false;
    if (object == progressWindow->windowHandle())
        return true;
    return object->isWidgetType()
        && (object == progressWindow.get() || progressWindow->isAncestorOf(static_cast<QWidget *>(object)));
}

bool LongWork::eventFilter(QObject *watched, QEvent *event)
{
    // A close request from the desktop reaches the window's QWindow first,
    // which passes it on to the widget; it is refused there, where it shows
    // whose it was.
    if (event->type() == QEvent::Close && watched->isWidgetType()) {
        event->ignore();
        closeRefused = closeRefused || watched == window;
        return true;
    }
    // Once stopping is offered, the progress window takes input for its
    // button; Escape, which would have QDialog::reject hide it with the
    // button, is refused.
    if (stopOffered && inProgressWindow(watched)) {
        const bool escape = (event->type() == QEvent::KeyPress || event->type() == QEvent::ShortcutOverride)
            && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape;
        return escape;
    }
    return isUserInput(event->type());
}
