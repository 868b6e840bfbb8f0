#include "support/wholefile.h"

#include "platform/fileio.h"
#include "save/textsave.h"
#include "window/notices.h"

#include <algorithm>

QString writeWholeFile(const QString &path, const QByteArray &bytes, const std::function<void()> &afterFirstBlock)
{
    constexpr int kBlockBytes = int(3 * textsave::kSliceUnits);
    fileio::NewFile file(path, {});
    for (int written = 0; written < bytes.size() && !file.failed();) {
        const int count = std::min(bytes.size() - written, kBlockBytes);
        file.write(bytes.mid(written, count));
        // NewFile::write hands the block to the disk thread; allWritten()
        // returns once it is in the file.
        if (written == 0 && afterFirstBlock && file.allWritten())
            afterFirstBlock();
        written += count;
    }
    file.commit();
    return notices::saveFailure(path, file.failure());
}
