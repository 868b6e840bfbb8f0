#ifndef FILEREPLACE_H
#define FILEREPLACE_H

#include "progress.h"

#include <QString>
#include <memory>

class QFileDevice;

// How a file is written beside a path and then put in place of whatever is
// there in one step, the one part of saving that differs between platforms.
// Failures come back as a reason, which fileio puts into words.
namespace filereplace {

// What went wrong: while opening the new file, writing it (its bytes did
// not all reach the disk) or putting it in place.
enum class Step { Open, Write, Place };

enum class Reason {
    None,
    NoFolder,
    CannotCreate, // the folder is there but takes no new file
    IsFolder,     // the path names a folder
    DiskFull,
    NoPermission, // no right to write, or the old file is read-only
    OldFileHeld,  // another program, such as Excel, has the old file open
    NewFileHeld,  // something, such as an antivirus or sync program, holds the new file
    System,       // see systemMessage, else systemCode
};

struct Failure {
    Step step = Step::Place;
    Reason reason = Reason::None;
    quint32 systemCode = 0;
    QString systemMessage;
    // Set when the path holds neither file any more (Windows took the old one
    // away and the new one could not take its name): the new file, kept
    // under its own name beside the path.
    QString keptAs;

    bool failed() const { return reason != Reason::None; }
};

// Opens the new file beside the path; null, with the reason, when it cannot.
std::unique_ptr<QFileDevice> openBeside(const QString &path, Failure *failure);

// Makes the written file durable and puts it in place. False, with the
// reason, when that fails; then the path holds the old file as it was and
// the new one is gone once the device is, unless failure->keptAs names it.
// Waiting for a refusal to pass reports progress now and then.
bool putInPlace(QFileDevice &file, const QString &path, const Progress &progress, Failure *failure);

} // namespace filereplace

#endif
