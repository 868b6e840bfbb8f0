#ifndef TEXTPIECES_H
#define TEXTPIECES_H

#include <QByteArray>
#include <QStringView>
#include <QtGlobal>

namespace csvformat {

// A text to be written out, such as a table as CSV: pieces of some
// megabytes, which together are the text, each ending after a whole
// character.
class TextPieces
{
public:
    virtual ~TextPieces() = default;
    // Starts again from the beginning of the text.
    virtual void rewind() = 0;
    // The next piece, valid until the next call; empty after the last.
    virtual QStringView next() = 0;
    // How far the pieces have come, of how far they go, for progress.
    virtual qint64 done() const = 0;
    virtual qint64 total() const = 0;

    // A text that is held as UTF-8 for the most part gives its bytes as
    // they are instead of its pieces: appends the next of about `budget`
    // bytes to bytes, each LF as lineBreak; false when a character has no
    // UTF-8 form. Nothing is appended after the last.
    virtual bool givesUtf8() const { return false; }
    virtual bool nextUtf8(const QByteArray &lineBreak, qsizetype budget, QByteArray &bytes)
    {
        Q_UNUSED(lineBreak);
        Q_UNUSED(budget);
        Q_UNUSED(bytes);
        return false;
    }
};

} // namespace csvformat

#endif
