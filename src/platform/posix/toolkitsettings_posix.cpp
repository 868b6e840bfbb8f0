#include "platform/toolkitsettings.h"

#include <QCoreApplication>
#include <QSettings>

void disableToolkitSettings()
{
    // QSettings::NativeFormat is a file here: sent to a folder that can never
    // be made, beneath the program's own file, it finds nothing and refuses
    // every write. The dialogs are always given the folder they open in.
    for (const QSettings::Scope scope : {QSettings::UserScope, QSettings::SystemScope})
        QSettings::setPath(QSettings::NativeFormat, scope, QCoreApplication::applicationFilePath());
}
