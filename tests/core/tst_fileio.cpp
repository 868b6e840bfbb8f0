#include "core/fileio.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

class tst_FileIo : public QObject
{
    Q_OBJECT

private slots:
    void writeRefused_data();
    void writeRefused();
};

void tst_FileIo::writeRefused_data()
{
    QTest::addColumn<QString>("target"); // relative to a fresh folder holding "folder/inside.csv"

    QTest::newRow("path is a folder") << "folder";
    QTest::newRow("folder does not exist") << "missing/table.csv";
}

// The Qt save dialog opens a folder instead of choosing it, so a folder as
// the target only reaches the writer from here.
void tst_FileIo::writeRefused()
{
    QFETCH(QString, target);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("folder")));
    const QString inside = dir.filePath(QStringLiteral("folder/inside.csv"));
    QFile file(inside);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("kept");
    file.close();
    const QString path = dir.filePath(target);
    const bool wasFolder = QFileInfo(path).isDir();

    const QString error = fileio::writeWholeFile(path, "a,b\n1,2");
    QVERIFY2(error.contains(path), qPrintable(error));
    QCOMPARE(QFileInfo(path).isDir(), wasFolder);
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList{"folder"});
    QCOMPARE(QDir(dir.filePath(QStringLiteral("folder"))).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{"inside.csv"});
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray("kept"));
}

QTEST_APPLESS_MAIN(tst_FileIo)
#include "tst_fileio.moc"
