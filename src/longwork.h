#ifndef LONGWORK_H
#define LONGWORK_H

#include <QElapsedTimer>
#include <QString>
#include <memory>

class QProgressDialog;
class QWidget;

// Keeps the window alive while a load or save runs on the GUI thread: a wait
// cursor at once, and once the work has taken half a second a modal progress
// dialog. From then on progress reports repaint the window ten times a
// second, without taking user input, so the desktop never takes the program
// for hung. There is no cancel button: a half-filled grid would be worse
// than waiting.
class LongWork
{
public:
    LongWork(QWidget *window, const QString &label);
    ~LongWork();
    LongWork(const LongWork &) = delete;
    LongWork &operator=(const LongWork &) = delete;

    // Cheap enough to call for every few thousand cells.
    void progress(qint64 done, qint64 total);

private:
    QWidget *window;
    QString label;
    QElapsedTimer sinceStart;
    QElapsedTimer sinceRepaint;
    std::unique_ptr<QProgressDialog> dialog;
};

#endif
