#ifndef TEXTSAVE_H
#define TEXTSAVE_H

#include "base/progress.h"
#include "format/textpieces.h"
#include "platform/filereplace.h"

#include <QByteArray>
#include <QString>
#include <QStringView>

// Saving a text of any length in pieces, never holding the whole text or its
// bytes. UTF-8 first; if that fails before the file is written whole (a failed
// write, a full disk the shorter GBK may fit), GBK from the start, unless the
// new file could not be made at all. A lone surrogate fails both.
namespace textsave {

// Units encoded and written at a time, however long a piece's field is.
constexpr qsizetype kSliceUnits = qsizetype(1) << 20;

// Told whenever what the save waits for changes: OldFileHeld, NewFileHeld or
// None.
using WaitingFor = std::function<void(filereplace::Reason heldBy)>;

// Why a save failed: a character that neither encoding holds, or the file.
struct Failure {
    bool unencodable = false;
    filereplace::Failure file;

    bool failed() const { return unencodable || file.failed(); }
};

// Writes the text to a new file that replaces the path once written whole, each
// LF as lineBreak, encoding sliceUnits at a time (one more to keep a surrogate
// pair whole). On failure the path is as it was, unless failure.file says where
// the new file was kept (filereplace.h).
Failure save(const QString &path, csvformat::TextPieces &text, const QByteArray &lineBreak,
             const Progress &progress = {}, const WaitingFor &waitingFor = {}, qsizetype sliceUnits = kSliceUnits);

} // namespace textsave

#endif
