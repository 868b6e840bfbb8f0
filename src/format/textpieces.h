#ifndef TEXTPIECES_H
#define TEXTPIECES_H

#include <QByteArray>
#include <QStringView>
#include <QtGlobal>

namespace csvformat {

// A text to be written out, in pieces of some megabytes that each end after a
// whole character.
class TextPieces
{
public:
    virtual ~TextPieces() = default;
    virtual void rewind() = 0;
    // The next piece, valid until the next call; empty after the last.
    virtual QStringView next() = 0;
    // For progress.
    virtual qint64 done() const = 0;
    virtual qint64 total() const = 0;

    // A text held mostly as UTF-8 may give its bytes instead: nextUtf8 appends the
    // next of about `budget` bytes, each LF as lineBreak, and nothing after the
    // last; false when a character has no UTF-8 form.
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
