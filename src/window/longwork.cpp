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
    // Activation handed back tells assistive tools the work is over; not when
    // the user has gone to another program meanwhile.
    const bool handBack = progressWindow && QApplication::activeWindow() == progressWindow.get();
    progressWindow.reset();
    if (handBack)
        window->activateWindow();
    qApp->removeEventFilter(this);
    QApplication::restoreOverrideCursor();
    // The input put aside meanwhile is handled when the event loop next wakes,
    // else only with the next input, whose click would close a menu it opened.
    if (QAbstractEventDispatcher *dispatcher = QAbstractEventDispatcher::instance())
        dispatcher->wakeUp();
    if (closeRefused) {
        // Closed back in the event loop the command was started from, not in a
        // dialog it opens next: deleteLater waits for exactly that.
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
    // Input stays queued for after the work, except, once stopping is offered,
    // for the stop button: the event filter drops the rest.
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
    // A dialog for assistive tools, never exec()'d. Not QProgressDialog, whose
    // setValue handles user input itself.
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
    // Activated, so that assistive tools announce it (a desktop that focuses the
    // window under the pointer would leave it inactive); input to it is refused.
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
    // A close request reaches the QWindow first and is refused at the widget,
    // where it shows whose it was.
    if (event->type() == QEvent::Close && watched->isWidgetType()) {
        event->ignore();
        closeRefused = closeRefused || watched == window;
        return true;
    }
    // Once stopping is offered, the progress window takes input, but not Escape,
    // whose QDialog::reject would hide it.
    if (stopOffered && inProgressWindow(watched)) {
        const bool escape = (event->type() == QEvent::KeyPress || event->type() == QEvent::ShortcutOverride)
            && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape;
        return escape;
    }
    return isUserInput(event->type());
}
