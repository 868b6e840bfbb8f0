#ifndef TEXTSAVE_H
#define TEXTSAVE_H

#include "base/progress.h"
#include "format/textpieces.h"
#include "platform/filereplace.h"

#include <QByteArray>
#include <QString>
#include <QStringView>

// Saving a text of any length to a file, in pieces: no copy of the whole
// text or of its bytes is ever held. UTF-8 first; when that attempt fails
// before the file is written whole (a failed write, a full disk, which the
// shorter GBK may fit), GBK from the beginning, over the same path; not when
// the new file could not be made at all. A lone
// surrogate, which neither encoding holds, fails both.
namespace textsave {

// Units encoded and written at a time: some megabytes of bytes, however
// long a piece's one field is.
constexpr qsizetype kSliceUnits = qsizetype(1) << 20;

// Told what the save waits for whenever that changes: another program
// holding the old file or the new one (filereplace::Reason::OldFileHeld,
// NewFileHeld), or nothing any more (Reason::None).
using WaitingFor = std::function<void(filereplace::Reason heldBy)>;

// Why a save failed: a character that neither encoding holds, or the file.
struct Failure {
    bool unencodable = false;
    filereplace::Failure file;

    bool failed() const { return unencodable || file.failed(); }
};

// Writes the text to a new file that replaces the path once written whole,
// each LF as lineBreak, encoding at most sliceUnits at a time (one more
// where a surrogate pair would be cut). On failure the path is left as it
// was, unless failure.file says where the new file was kept instead
// (filereplace.h).
Failure save(const QString &path, csvformat::TextPieces &text, const QByteArray &lineBreak, const Progress &progress = {},
             const WaitingFor &waitingFor = {}, qsizetype sliceUnits = kSliceUnits);

} // namespace textsave

#endif
