#ifndef STDOUTCAPTURE_H
#define STDOUTCAPTURE_H

#include <QStringList>
#include <QTemporaryFile>

// Sends the process's standard output to a file while it lives, so a test can
// read the lines the editor writes; the test log written meanwhile is passed
// on when it ends.
class StdoutCapture
{
public:
    StdoutCapture();
    ~StdoutCapture();
    StdoutCapture(const StdoutCapture &) = delete;
    StdoutCapture &operator=(const StdoutCapture &) = delete;

    // The lines written so far, without their line breaks.
    QStringList lines();

private:
    QTemporaryFile file;
    int savedStdout;
};

#endif
