#include "platform/systemmessage.h"

#include <windows.h>

namespace systemmessage {

QString text(quint32 code)
{
    // Not qt_error_string, which takes a few codes for errno values.
    wchar_t *buffer = nullptr;
    const DWORD length
        = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                         nullptr, code, 0, reinterpret_cast<wchar_t *>(&buffer), 0, nullptr);
    if (length == 0 || !buffer)
        return QString();
    QString message = QString::fromWCharArray(buffer, int(length)).trimmed();
    LocalFree(buffer);
    return message;
}

} // namespace systemmessage
