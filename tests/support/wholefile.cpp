#include "support/wholefile.h"

#include "platform/fileio.h"
#include "window/notices.h"

#include <algorithm>

QString writeWholeFile(const QString &path, const QByteArray &bytes)
{
    constexpr int kBlockBytes = 4 << 20;
    fileio::NewFile file(path, {});
    for (int written = 0; written < bytes.size() && !file.failed();) {
        const int count = std::min(bytes.size() - written, kBlockBytes);
        file.write(bytes.mid(written, count));
        written += count;
    }
    file.commit();
    return notices::saveFailure(path, file.failure());
}
