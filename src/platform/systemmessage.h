#ifndef SYSTEMMESSAGE_H
#define SYSTEMMESSAGE_H

#include <QString>

// The system's own words for one of its error codes: an errno value on
// Unix, a GetLastError() code on Windows (FormatMessageW, in the user's
// language). Empty when the system has none.
namespace systemmessage {

QString text(quint32 code);

} // namespace systemmessage

#endif
