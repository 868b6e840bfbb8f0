#ifndef TEXTSAVE_H
#define TEXTSAVE_H

#include "base/progress.h"
#include "format/textpieces.h"
#include "platform/filereplace.h"

#include <QByteArray>
#include <QString>
#include <QStringView>

// Saving a text in pieces, never holding all of it or its bytes: UTF-8, else GBK
// from the start should UTF-8 fail before the file is written whole (a full disk
// the shorter GBK may fit), unless no new file could be made.
namespace textsave {

// Units encoded and written at a time, however long a piece's field is.
constexpr qsizetype kSliceUnits = qsizetype(1) << 20;

// Told whenever what the save waits for changes: OldFileHeld, NewFileHeld, None.
using WaitingFor = std::function<void(filereplace::Reason heldBy)>;

struct Failure {
    bool unencodable = false;
    filereplace::Failure file;

    bool failed() const { return unencodable || file.failed(); }
};

// Each LF as lineBreak, sliceUnits at a time (one more to keep a pair whole; other
// sizes are a seam for the tests). On failure the path is as it was, unless
// failure.file says where the new file is.
Failure save(const QString &path, csvformat::TextPieces &text, const QByteArray &lineBreak,
             const Progress &progress = {}, const WaitingFor &waitingFor = {}, qsizetype sliceUnits = kSliceUnits);

} // namespace textsave

#endif
