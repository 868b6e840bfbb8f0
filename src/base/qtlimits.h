#ifndef QTLIMITS_H
#define QTLIMITS_H

#include <QtGlobal>
#include <limits>

// What one container holds in Qt 5, whose sizes are ints, less a margin for the
// header that shares its allocation.
namespace qtlimits {

constexpr qint64 kHeaderMargin = 64;
constexpr qint64 kMaxArrayBytes = qint64(std::numeric_limits<int>::max()) - kHeaderMargin;
constexpr qint64 kMaxStringUnits = (qint64(1) << 30) - kHeaderMargin;

} // namespace qtlimits

#endif
