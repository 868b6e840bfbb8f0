/*
 * Words an errno value through Qt; zero gives an empty string.
 */
#include "platform/systemmessage.h"

namespace systemmessage {

QString text(quint32 code)
{
    return code == 0 ? QString() : qt_error_string(int(code));
}

} // namespace systemmessage
