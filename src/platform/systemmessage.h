#ifndef SYSTEMMESSAGE_H
#define SYSTEMMESSAGE_H

#include <QString>

// The system's words for an errno value, or a GetLastError() code on Windows
// (in the user's language); empty when it has none.
namespace systemmessage {

QString text(quint32 code);

} // namespace systemmessage

#endif
