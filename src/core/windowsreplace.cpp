// Putting a saved file in place as ReplaceFileW and MoveFileExW are
// documented to behave, whatever wine does.
#include "windowsreplace.h"

#include <algorithm>

namespace windowsreplace {

namespace {

using filereplace::Failure;
using filereplace::Reason;
using filereplace::Step;

constexpr int kPauseMs = 50;
// A program that opens the old file for a moment (an indexer, a backup
// client) is waited for; one that keeps it open (Excel) is not going to let
// go while the user waits.
constexpr qint64 kOldFileWaitMs = 1000;
// Antivirus and sync programs read a new file through before they let go
// of it: waited for in proportion to its size, at a pace that a scanner on
// a slow disk, a USB stick or a share keeps (what reading a large file
// takes is in the README).
constexpr qint64 kNewFileWaitMs = 2000;
constexpr qint64 kScannedBytesPerSecond = qint64(25) << 20;
constexpr qint64 kLongestWaitMs = 120000;
// A file that appears at the path between looking and renaming is looked
// at again a few times, not forever.
constexpr int kLookAgain = 3;

enum class Holder { Neither, OldFile, NewFile };

bool isRefusal(quint32 error)
{
    return error == kSharingViolation || error == kLockViolation || error == kAccessDenied
        || error == kUnableToRemoveReplaced;
}

Reason reasonFor(quint32 error, Holder holder)
{
    if (error == kAccessDenied)
        return Reason::NoPermission;
    if (holder == Holder::OldFile)
        return Reason::OldFileHeld;
    if (holder == Holder::NewFile)
        return Reason::NewFileHeld;
    switch (error) {
    case kDiskFull:
    case kHandleDiskFull:
        return Reason::DiskFull;
    case kPathNotFound:
        return Reason::NoFolder;
    default:
        return Reason::System;
    }
}

qint64 newFileWaitMs(qint64 size)
{
    return std::min(kNewFileWaitMs + std::max<qint64>(size, 0) * 1000 / kScannedBytesPerSecond, kLongestWaitMs);
}

class Replacement
{
public:
    Replacement(Files &files, const QString &newFile, const QString &path, qint64 size, const Progress &progress)
        : files(files)
        , newFile(newFile)
        , path(path)
        , newFileLimitMs(newFileWaitMs(size))
        , progress(progress)
    {
    }

    Failure run()
    {
        // On the disk before it has the path's name, so that a power cut
        // leaves either file whole: no call below writes the data through.
        for (;;) {
            const quint32 error = files.flush(newFile);
            if (error == kSuccess)
                break;
            if (!isRefusal(error))
                return failed(Step::Write, error, Holder::Neither);
            if (!waited(Holder::NewFile))
                return failed(Step::Place, error, Holder::NewFile);
        }
        int lookAgain = kLookAgain;
        for (;;) {
            quint32 found = 0;
            const bool replacing = !oldGone && files.attributes(path, &found);
            quint32 error = kSuccess;
            Holder holder = Holder::NewFile;
            if (replacing) {
                if (found & kDirectoryAttribute)
                    return failed(Step::Place, kAccessDenied, Holder::Neither, Reason::IsFolder);
                attributes = found;
                error = files.openForDelete(path);
                if (error != kSuccess) {
                    holder = Holder::OldFile;
                } else {
                    error = files.replace(path, newFile);
                    if (error == kSuccess) {
                        // ReplaceFileW carries the attributes over; wine's does not.
                        quint32 now = 0;
                        if (files.attributes(path, &now) && now != attributes)
                            files.setAttributes(path, attributes);
                        return {};
                    }
                    if (error == kUnableToMoveReplacement || error == kUnableToMoveReplacement2) {
                        // The old file has left the path (gone, or under a
                        // name of Windows' choosing) and the new one still
                        // has its own: from here only the rename can put
                        // anything back.
                        oldGone = true;
                        restoreAttributes = error == kUnableToMoveReplacement;
                        continue;
                    }
                    // Which file refused: the old one, if it still does.
                    holder = error == kUnableToRemoveReplaced || files.openForDelete(path) != kSuccess
                                 ? Holder::OldFile : Holder::NewFile;
                }
            } else {
                error = files.move(newFile, path);
                if (error == kSuccess) {
                    if (restoreAttributes)
                        files.setAttributes(path, attributes);
                    return {};
                }
            }
            // Another program made or took away the file at the path since
            // it was looked at: look again.
            const bool pathChanged = replacing ? error == kFileNotFound
                                               : error == kAlreadyExists || error == kFileExists;
            if (pathChanged && !oldGone && lookAgain-- > 0)
                continue;
            if (!(isRefusal(error) && waited(holder)))
                return failed(Step::Place, error, isRefusal(error) ? holder : Holder::Neither);
        }
    }

private:
    // Waits a moment for a refusal to pass; false once it has been waited
    // for long enough.
    bool waited(Holder holder)
    {
        qint64 &waitedMs = holder == Holder::OldFile ? oldFileWaitedMs : newFileWaitedMs;
        const qint64 limitMs = holder == Holder::OldFile ? kOldFileWaitMs : newFileLimitMs;
        if (waitedMs >= limitMs)
            return false;
        files.pause(kPauseMs);
        waitedMs += kPauseMs;
        if (progress)
            progress(std::min(waitedMs, limitMs), limitMs);
        return true;
    }

    Failure failed(Step step, quint32 error, Holder holder, Reason reason = Reason::None)
    {
        Failure failure;
        failure.step = step;
        failure.reason = reason != Reason::None ? reason : reasonFor(error, holder);
        failure.systemCode = error;
        // The new file is all that is left of either: it stays.
        if (oldGone)
            failure.keptAs = newFile;
        else
            files.remove(newFile);
        return failure;
    }

    Files &files;
    const QString &newFile;
    const QString &path;
    const qint64 newFileLimitMs;
    const Progress &progress;
    qint64 oldFileWaitedMs = 0;
    qint64 newFileWaitedMs = 0;
    bool oldGone = false;
    quint32 attributes = 0;
    bool restoreAttributes = false;
};

} // namespace

Failure putInPlace(Files &files, const QString &newFile, const QString &path, qint64 size, const Progress &progress)
{
    return Replacement(files, newFile, path, size, progress).run();
}

QString longPathForm(const QString &fullPath)
{
    QString path = fullPath;
    path.replace(QLatin1Char('/'), QLatin1Char('\\'));
    const QLatin1String longPrefix("\\\\?\\");
    if (path.startsWith(longPrefix) || path.startsWith(QLatin1String("\\\\.\\")))
        return path;
    if (path.startsWith(QLatin1String("\\\\")))
        return longPrefix + QLatin1String("UNC\\") + path.midRef(2);
    const QChar drive = path.size() >= 3 ? path.at(0).toUpper() : QChar();
    if (drive >= QLatin1Char('A') && drive <= QLatin1Char('Z') && path.at(1) == QLatin1Char(':')
        && path.at(2) == QLatin1Char('\\'))
        return longPrefix + path;
    return path;
}

} // namespace windowsreplace
