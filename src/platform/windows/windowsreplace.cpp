#include "platform/windows/windowsreplace.h"

#include <QRandomGenerator>

#include <algorithm>
#include <functional>

namespace windowsreplace {

namespace {

using filereplace::Failure;
using filereplace::Reason;
using filereplace::Step;

constexpr int kPauseMs = 50;
// Enough for an indexer or backup client holding the old file a moment; not for Excel.
constexpr qint64 kOldFileWaitMs = 1000;
// Scanners read a new file through before letting go, so it gets a wait for its size,
// at a slow share's pace; one left after a failure gets a small file's.
constexpr qint64 kNewFileWaitMs = 2000;
constexpr qint64 kScannedBytesPerSecond = qint64(25) << 20;
constexpr qint64 kLongestWaitMs = 120000;
// A path changed meanwhile, or a drawn name that is taken, is tried a few times more.
constexpr int kLookAgain = 3;
constexpr int kNamesTried = 10;
// Put back on the placed file; ARCHIVE stays set, as on any changed file, and PINNED
// and UNPINNED, which SetFileAttributesW is not documented to take, are never passed.
constexpr quint32 kUserAttributes = kHiddenAttribute | kSystemAttribute | kNotContentIndexedAttribute;
// The attributes SetFileAttributesW is documented to set.
constexpr quint32 kSettableAttributes = kUserAttributes | kReadOnlyAttribute | kArchiveAttribute | kNormalAttribute
    | kTemporaryAttribute | kOfflineAttribute;

enum class Holder { Neither, OldFile, NewFile };

// Another program has the file open, locked or mapped: worth waiting for.
// ERROR_ACCESS_DENIED is not, except from a rename over a file that granted DELETE.
bool isRefusal(quint32 error)
{
    return error == kSharingViolation || error == kLockViolation || error == kUserMappedFile
        || error == kUnableToRemoveReplaced;
}

// ReplaceFileW where the filesystem cannot replace (WSL, some NAS); both files
// keep their names.
bool isUnsupported(quint32 error)
{
    return error == kNotSupported || error == kInvalidFunction || error == kInvalidParameter;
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

Failure failure(Step step, quint32 error, Reason reason)
{
    Failure failure;
    failure.step = step;
    failure.reason = reason;
    failure.systemCode = error;
    return failure;
}

qint64 newFileWaitMs(qint64 size)
{
    return std::min(kNewFileWaitMs + std::max<qint64>(size, 0) * 1000 / kScannedBytesPerSecond, kLongestWaitMs);
}

// ".XXXXXX": six random letters or digits.
QString randomSuffix()
{
    static const QLatin1String kLetters("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789");
    QString suffix = QStringLiteral(".");
    for (int i = 0; i < 6; ++i)
        suffix += kLetters[QRandomGenerator::global()->bounded(int(kLetters.size()))];
    return suffix;
}

// False once waitedMs has reached limitMs.
bool paused(Files &files, qint64 &waitedMs, qint64 limitMs)
{
    if (waitedMs >= limitMs)
        return false;
    files.pause(kPauseMs);
    waitedMs = std::min(waitedMs + kPauseMs, limitMs);
    return true;
}

// After a failure, waiting a while for a program that still reads it.
bool removeNewFile(Files &files, const QString &newFile, qint64 &waitedMs, const std::function<void()> &onPause)
{
    for (;;) {
        const quint32 error = files.remove(newFile);
        if (error == kSuccess || error == kFileNotFound)
            return true;
        if (!isRefusal(error) || !paused(files, waitedMs, kNewFileWaitMs))
            return false;
        if (onPause)
            onPause();
    }
}

bool removeNewFile(Files &files, const QString &newFile)
{
    qint64 waitedMs = 0;
    return removeNewFile(files, newFile, waitedMs, {});
}

class Replacement
{
public:
    Replacement(Files &files, const QString &newFile, const QString &path, qint64 size,
                const filereplace::Waiting &waiting)
        : files(files)
        , newFile(newFile)
        , path(path)
        , placeAt(path)
        , newFileLimitMs(newFileWaitMs(size))
        , waiting(waiting)
    {
    }

    Failure run()
    {
        int lookAgain = kLookAgain;
        for (;;) {
            quint32 found = 0;
            const bool replacing = !oldGone && files.attributes(placeAt, &found);
            quint32 error = kSuccess;
            Holder holder = Holder::NewFile;
            bool leaving = false;
            if (replacing) {
                if (found & kDirectoryAttribute)
                    return failed(Step::Place, kAccessDenied, Holder::Neither, Reason::IsFolder);
                // A read-only file grants DELETE, then refuses the replacement.
                if (found & kReadOnlyAttribute)
                    return failed(Step::Place, kAccessDenied, Holder::Neither, Reason::ReadOnly);
                // Renaming over a symbolic link replaces the link: use its target.
                if (replaceUnsupported && (found & kReparsePointAttribute) && !linkLookedAt) {
                    linkLookedAt = true;
                    QString target;
                    const quint32 resolved = files.linkTarget(placeAt, &target);
                    if (resolved != kSuccess)
                        return failed(Step::Place, resolved, Holder::Neither);
                    if (!target.isEmpty()) {
                        placeAt = target;
                        continue;
                    }
                }
                oldAttributes = found;
                oldSeen = true;
                error = files.openForDelete(placeAt);
                if (error != kSuccess) {
                    holder = Holder::OldFile;
                } else {
                    if (!replaceUnsupported && backup.isEmpty() && !drawBackupName())
                        return failed(Step::Place, kFileExists, Holder::Neither);
                    const bool replaced = !replaceUnsupported;
                    error = replaced ? files.replace(path, newFile, backup) : files.move(newFile, placeAt, true);
                    backupMade = replaced && (error == kSuccess || error == kUnableToMoveReplacement2);
                    if (error == kSuccess)
                        return placed();
                    if (!replaceUnsupported && (isUnsupported(error) || error == kUnableToMoveReplacement)) {
                        // Both kept their names: rename over the old one.
                        replaceUnsupported = true;
                        continue;
                    }
                    if (!replaceUnsupported && error == kUnableToMoveReplacement2) {
                        // The old file is at the backup name: only a rename can fill the path now.
                        oldGone = true;
                        continue;
                    }
                    // A rename over a file that granted DELETE is refused
                    // while a program that shared deletion still has it open.
                    leaving = replaceUnsupported && error == kAccessDenied;
                    // Which file refused: the old one, if it still does.
                    holder = leaving || error == kUnableToRemoveReplaced || files.openForDelete(placeAt) != kSuccess
                        ? Holder::OldFile
                        : Holder::NewFile;
                }
            } else {
                error = files.move(newFile, path, false);
                if (error == kSuccess)
                    return placed();
            }
            // Another program made or removed the file since it was looked at.
            const bool pathChanged
                = replacing ? error == kFileNotFound : error == kAlreadyExists || error == kFileExists;
            if (pathChanged && !oldGone && lookAgain-- > 0)
                continue;
            const bool refusal = isRefusal(error) || leaving;
            if (!(refusal && waitedFor(holder)))
                return failed(Step::Place, error, refusal ? holder : Holder::Neither,
                              leaving ? Reason::OldFileHeld : Reason::None);
        }
    }

private:
    // Each wait has its own part of the bar.
    void report(Reason heldBy) const
    {
        if (waiting)
            waiting(heldBy, oldFileWaitedMs + newFileWaitedMs + removalWaitedMs,
                    kOldFileWaitMs + newFileLimitMs + kNewFileWaitMs);
    }

    bool waitedFor(Holder holder)
    {
        const bool again = holder == Holder::OldFile ? paused(files, oldFileWaitedMs, kOldFileWaitMs)
                                                     : paused(files, newFileWaitedMs, newFileLimitMs);
        if (again)
            report(holder == Holder::OldFile ? Reason::OldFileHeld : Reason::NewFileHeld);
        return again;
    }

    // "NAME.XXXXXX.bak", a name no file has, for ReplaceFileW's backup.
    bool drawBackupName()
    {
        for (int tried = 0; tried < kNamesTried; ++tried) {
            const QString name = path + randomSuffix() + QStringLiteral(".bak");
            quint32 found = 0;
            if (!files.attributes(name, &found)) {
                backup = name;
                return true;
            }
        }
        return false;
    }

    // ReplaceFileW carries the old attributes over whole, a rename (and wine's
    // ReplaceFileW) none: the user's are set here.
    Failure placed()
    {
        if (backupMade)
            files.remove(backup);
        if (!oldSeen)
            return {};
        const quint32 wanted = (oldAttributes & kUserAttributes) | kArchiveAttribute;
        for (;;) {
            quint32 now = 0;
            if (!files.attributes(placeAt, &now) || (now & kSettableAttributes) == wanted)
                return {};
            // A scanner may hold the placed file for a moment.
            const quint32 error = files.setAttributes(placeAt, wanted);
            if (error == kSuccess || !isRefusal(error) || !waitedFor(Holder::NewFile))
                return {};
        }
    }

    Failure failed(Step step, quint32 error, Holder holder, Reason reason = Reason::None)
    {
        Failure result = failure(step, error, reason != Reason::None ? reason : reasonFor(error, holder));
        // The old file goes back from the backup name, else both stay, named in the failure.
        if (backupMade && files.move(backup, path, false) == kSuccess)
            oldGone = false;
        if (oldGone) {
            result.keptAs = newFile;
            if (backupMade)
                result.oldKeptAs = backup;
        } else if (!removeNewFile(files, newFile, removalWaitedMs, [this] { report(Reason::NewFileHeld); })) {
            result.leftBehind = newFile;
        }
        return result;
    }

    Files &files;
    const QString &newFile;
    const QString &path;
    QString placeAt; // the path, or the file its symbolic link leads to
    QString backup;
    const qint64 newFileLimitMs;
    const filereplace::Waiting &waiting;
    qint64 oldFileWaitedMs = 0;
    qint64 newFileWaitedMs = 0;
    qint64 removalWaitedMs = 0;
    bool oldGone = false;
    bool backupMade = false; // the old file is at the backup name
    bool oldSeen = false;
    quint32 oldAttributes = 0;
    bool replaceUnsupported = false;
    bool linkLookedAt = false;
};

// Removed when destroyed, unless put in place or all that is left.
class NewFileBeside : public filereplace::FileBeside
{
public:
    NewFileBeside(Files &files, const QString &shownPath, const QString &callPath)
        : files(files)
        , shownPath(shownPath)
        , callPath(callPath)
    {
    }

    ~NewFileBeside() override
    {
        if (!settled)
            discard();
        closeHandle();
    }

    Failure create()
    {
        quint32 error = kSuccess;
        for (int tried = 0; tried < kNamesTried; ++tried) {
            suffix = randomSuffix();
            newFile = callPath + suffix;
            error = files.create(newFile, &handle);
            if (error == kSuccess) {
                open = true;
                return {};
            }
            if (error != kFileExists && error != kAlreadyExists)
                break;
        }
        settled = true; // nothing of the editor's is there
        switch (error) {
        case kPathNotFound:
        case kFileNotFound:
            return failure(Step::Open, error, Reason::NoFolder);
        case kDiskFull:
        case kHandleDiskFull:
            return failure(Step::Open, error, Reason::DiskFull);
        default:
            return failure(Step::Open, error, Reason::CannotCreate);
        }
    }

    bool write(const char *data, qint64 size, Failure *result) override
    {
        const quint32 error = files.write(handle, data, size);
        if (error == kSuccess) {
            written += size;
            return true;
        }
        return failedWriting(error, result);
    }

    bool flush(Failure *result) override
    {
        // On the disk before it takes the path's name, so a power cut leaves one file whole.
        const quint32 flushed = files.flush(handle);
        if (flushed != kSuccess)
            return failedWriting(flushed, result, Reason::DataRefused);
        // A share may report a failed write only as the handle closes.
        const quint32 closed = closeHandle();
        if (closed != kSuccess)
            return failedWriting(closed, result, Reason::DataRefused);
        return true;
    }

    bool putInPlace(const filereplace::Waiting &waiting, Failure *result) override
    {
        settled = true;
        *result = windowsreplace::putInPlace(files, newFile, callPath, written, waiting);
        // Messages name the files as the user gave the path.
        result->keptAs = shownName(result->keptAs);
        result->oldKeptAs = shownName(result->oldKeptAs);
        result->leftBehind = shownName(result->leftBehind);
        return !result->failed();
    }

private:
    bool failedWriting(quint32 error, Failure *result, Reason reason = Reason::System)
    {
        *result
            = failure(Step::Write, error, error == kDiskFull || error == kHandleDiskFull ? Reason::DiskFull : reason);
        settled = true;
        if (!discard())
            result->leftBehind = shownName(newFile);
        return false;
    }

    // Through the open handle first: a folder may let files be made but not
    // deleted by name.
    bool discard()
    {
        if (open) {
            const bool gone = files.removeOpen(handle) == kSuccess;
            closeHandle();
            if (gone)
                return true;
        }
        return removeNewFile(files, newFile);
    }

    quint32 closeHandle()
    {
        const quint32 closed = open ? files.close(handle) : kSuccess;
        open = false;
        return closed;
    }

    QString shownName(const QString &called) const
    {
        return called.startsWith(callPath) ? shownPath + called.mid(callPath.size()) : called;
    }

    Files &files;
    const QString shownPath;
    const QString callPath;
    QString suffix;
    QString newFile;
    Handle handle = 0;
    bool open = false;
    bool settled = false; // put in place, removed or left to the user
    qint64 written = 0;
};

} // namespace

std::unique_ptr<filereplace::FileBeside> createBeside(Files &files, const QString &shownPath, const QString &callPath,
                                                      Failure *failure)
{
    auto file = std::make_unique<NewFileBeside>(files, shownPath, callPath);
    *failure = file->create();
    if (failure->failed())
        return nullptr;
    return file;
}

Failure putInPlace(Files &files, const QString &newFile, const QString &path, qint64 size,
                   const filereplace::Waiting &waiting)
{
    return Replacement(files, newFile, path, size, waiting).run();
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
