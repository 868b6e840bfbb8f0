#ifndef NOTICES_H
#define NOTICES_H

#include "platform/fileio.h"
#include "platform/filereplace.h"
#include "save/textsave.h"

#include <QString>

// The sentences for a file that could not be read or saved, from the reasons
// fileio and textsave give: each names the path and says why.
namespace notices {

QString readFailure(const QString &path, const fileio::ReadFailure &failure);
QString saveFailure(const QString &path, const filereplace::Failure &failure);
QString saveFailure(const QString &path, const textsave::Failure &failure);

} // namespace notices

#endif
