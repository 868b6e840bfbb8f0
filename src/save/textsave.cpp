#include "save/textsave.h"

#include "format/textcodec.h"
#include "platform/fileio.h"

#include <algorithm>

namespace textsave {

namespace {

// The save's progress as one value that only grows: writing takes the first
// part (a GBK attempt from where UTF-8 stopped), waits for other programs the rest.
class AttemptProgress
{
public:
    AttemptProgress(const Progress &progress, const csvformat::TextPieces &text)
        : progress(progress)
        , text(text)
    {
    }

    void startOver() { from = reached; }

    void report()
    {
        const qint64 total = text.total();
        if (total > 0)
            reportReached(from + (kWritten - from) * text.done() / total);
    }

    void reportWait(qint64 waitedMs, qint64 longestMs)
    {
        if (longestMs > 0)
            reportReached(kWritten + (kSteps - kWritten) * std::min(waitedMs, longestMs) / longestMs);
    }

private:
    void reportReached(qint64 value)
    {
        reached = std::max(reached, value);
        if (progress)
            progress(reached, kSteps);
    }

    static constexpr qint64 kSteps = 1000000;
    static constexpr qint64 kWritten = kSteps * 4 / 5;
    const Progress &progress;
    const csvformat::TextPieces &text;
    qint64 from = 0;
    qint64 reached = 0;
};

} // namespace

Failure save(const QString &path, csvformat::TextPieces &text, const QByteArray &lineBreak, const Progress &progress,
             const WaitingFor &waitingFor, qsizetype sliceUnits)
{
    Failure failure;
    failure.unencodable = true; // unless an attempt gets further
    AttemptProgress attemptProgress(progress, text);
    filereplace::Reason toldHeldBy = filereplace::Reason::None;
    const filereplace::Waiting waiting = [&](filereplace::Reason heldBy, qint64 waitedMs, qint64 longestMs) {
        if (heldBy != toldHeldBy && waitingFor)
            waitingFor(heldBy);
        toldHeldBy = heldBy;
        if (heldBy == filereplace::Reason::None)
            attemptProgress.report();
        else
            attemptProgress.reportWait(waitedMs, longestMs);
    };
    for (const auto append : {textcodec::appendUtf8, textcodec::appendGbk}) {
        text.rewind();
        attemptProgress.report();
        fileio::NewFile file(path, waiting);
        // Nor would it be for GBK; on a share, a retry doubles the wait.
        if (file.failed())
            return {false, file.failure()};
        bool encoded = true;
        if (append == textcodec::appendUtf8 && text.givesUtf8()) {
            while (!file.failed()) {
                // A buffer each: the file's thread writes it meanwhile.
                QByteArray bytes;
                bytes.reserve(int(3 * sliceUnits + 1024));
                encoded = text.nextUtf8(lineBreak, 3 * sliceUnits, bytes);
                if (!encoded || bytes.isEmpty() || !file.write(bytes))
                    break;
                attemptProgress.report();
            }
        } else {
            for (QStringView piece = text.next(); !file.failed() && encoded && !piece.isEmpty(); piece = text.next()) {
                while (!piece.isEmpty()) {
                    qsizetype units = std::min(piece.size(), sliceUnits);
                    if (units < piece.size() && piece[units - 1].isHighSurrogate())
                        ++units; // a pair stays whole
                    QByteArray bytes;
                    bytes.reserve(int(3 * (units + 1)));
                    encoded = append(piece.left(units), lineBreak, bytes);
                    if (!encoded || !file.write(bytes))
                        break;
                    piece = piece.mid(units);
                }
                attemptProgress.report();
            }
        }
        if (encoded && file.allWritten()) {
            // All written: GBK would fail to be placed the same way.
            file.commit();
            return {false, file.failure()};
        }
        if (file.failed())
            failure = {false, file.failure()};
        attemptProgress.startOver();
    }
    return failure;
}

} // namespace textsave
