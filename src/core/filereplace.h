#ifndef FILEREPLACE_H
#define FILEREPLACE_H

#include <QString>
#include <memory>

class QFileDevice;

// How a file is written beside a path and then put in place of whatever is
// there in one step, the one part of saving that differs between platforms.
// Failures come back as a Chinese sentence that names the path.
namespace filereplace {

// Opens the new file beside the path; null, with the reason, when it cannot.
std::unique_ptr<QFileDevice> openBeside(const QString &path, QString *error);

// Puts the written file in place; false, with the reason, when that fails,
// in which case whatever was at the path is untouched and the new file is
// gone once the device is.
bool putInPlace(QFileDevice &file, const QString &path, QString *error);

} // namespace filereplace

#endif
