#include "platform/toolkitsettings.h"

#include <QCoreApplication>
#include <QSettings>

void disableToolkitSettings()
{
    // QSettings::NativeFormat is a file here: under the program's own file, a
    // folder that can never exist, it finds nothing and refuses every write.
    for (const QSettings::Scope scope : {QSettings::UserScope, QSettings::SystemScope})
        QSettings::setPath(QSettings::NativeFormat, scope, QCoreApplication::applicationFilePath());
}
