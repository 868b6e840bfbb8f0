#ifndef FILECONTENTS_H
#define FILECONTENTS_H

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTest>

// A file's bytes, read and written whole with QFile, for the tests' own
// files (the program's are read and written through fileio).

// Empty when the file cannot be read.
inline QByteArray readBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Fails the test when the bytes cannot be written whole.
inline void writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY2(file.open(QIODevice::WriteOnly | QIODevice::Truncate), qPrintable(file.errorString()));
    QCOMPARE(file.write(bytes), qint64(bytes.size()));
}

#endif
