/*
 * Shows that a long job is running, with a wait cursor for the object's lifetime and a dialog once
 * progress() finds enough time gone. No timer drives it, so the display moves only when the job
 * calls progress(). The destructor takes both away.
 */
#include "longwork.h"

#include <QApplication>
#include <QProgressDialog>

namespace {

constexpr qint64 kDialogAfterMs = 500;
constexpr qint64 kRepaintEveryMs = 100;
constexpr int kSteps = 1000;

} // namespace

LongWork::LongWork(QWidget *window, const QString &label)
    : window(window)
    , label(label)
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    sinceStart.start();
    sinceRepaint.start();
}

LongWork::~LongWork()
{
    dialog.reset();
    QApplication::restoreOverrideCursor();
}

void LongWork::progress(qint64 done, qint64 total)
{
    // Short work only shows the wait cursor: repainting the grid costs more
    // than a fast load itself.
    if (sinceRepaint.elapsed() < kRepaintEveryMs || sinceStart.elapsed() < kDialogAfterMs)
        return;
    sinceRepaint.restart();
    if (!dialog) {
        dialog = std::make_unique<QProgressDialog>(label, QString(), 0, kSteps, window);
        dialog->setWindowTitle(QStringLiteral("请稍候"));
        dialog->setWindowModality(Qt::WindowModal);
        dialog->setMinimumDuration(0);
        // A full bar must not close or reset the dialog, as more reports may follow.
        dialog->setAutoClose(false);
        dialog->setAutoReset(false);
        dialog->show();
    }
    // With 50 of 200 done the bar stands at 250 of 1000.
    dialog->setValue(total > 0 ? int(done * kSteps / total) : 0);
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}
