/*
 * Checks which folder dialogfolder picks as a starting point: the current one, unless that is the
 * program's own, in which case Documents or, failing that, home. The table test passes made-up
 * paths straight to choose(), so rows for Windows and Linux run on either system. The other two
 * tests change the process's real current folder, ask current() for its answer and change back
 * before checking it.
 */
#include "platform/dialogfolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

// addColumn and QFETCH carry values through QVariant, which needs the enum known as a metatype.
Q_DECLARE_METATYPE(Qt::CaseSensitivity)

class tst_DialogFolder : public QObject
{
    Q_OBJECT

private slots:
    void choose_data();
    void choose();
    void startedInProgramFolder();
    void startedElsewhere();
};

void tst_DialogFolder::choose_data()
{
    QTest::addColumn<QString>("current");
    QTest::addColumn<QString>("program");
    QTest::addColumn<QString>("documents");
    QTest::addColumn<bool>("documentsExists");
    QTest::addColumn<Qt::CaseSensitivity>("fileNameCase");
    QTest::addColumn<QString>("expected");

    const QString program = QStringLiteral("C:/Program Files/Orvanel");
    const QString documents = QStringLiteral("C:/Users/ann/Documents");
    const QString oneDrive = QStringLiteral("C:/Users/ann/OneDrive/Documents");
    const QString home = QStringLiteral("C:/Users/ann");
    const QString work = QStringLiteral("D:/data/2024");
    // The case rule stands for the platform of a row; choose() also picks the home folder by it.
    const auto windows = Qt::CaseInsensitive;
    const auto linux = Qt::CaseSensitive;

    QTest::newRow("Start menu: Documents") << program << program << documents << true << windows << documents;
    QTest::newRow("Start menu: Documents moved to OneDrive")
        << program << program << oneDrive << true << windows << oneDrive;
    QTest::newRow("Start menu: Documents missing") << program << program << documents << false << windows << home;
    QTest::newRow("Start menu: no Documents known") << program << program << QString() << false << windows << home;
    QTest::newRow("console elsewhere") << work << program << documents << true << windows << work;
    QTest::newRow("console elsewhere, Documents missing") << work << program << documents << false << windows << work;
    QTest::newRow("console in Documents") << documents << program << documents << true << windows << documents;
    QTest::newRow("own folder with a trailing slash")
        << program + "/" << program << documents << true << windows << documents;
    // The path ends in "Orvanel/sub/..", which is the program's folder again, though the two
    // strings differ.
    QTest::newRow("own folder through a dot")
        << program + "/sub/.." << program << documents << true << windows << documents;
    QTest::newRow("own folder in other letter case, Windows")
        << "c:/program files/ORVANEL" << program << documents << true << windows << documents;
    // The paths differ only in the letter O, so under the case-sensitive rule they are two folders
    // and the current one stays.
    QTest::newRow("other letter case where case matters") << "/opt/Orvanel"
                                                          << "/opt/orvanel"
                                                          << "/home/ann/Documents" << true << linux << "/opt/Orvanel";
    QTest::newRow("own folder where case matters") << "/opt/orvanel"
                                                   << "/opt/orvanel"
                                                   << "/home/ann/Documents" << true << linux << "/home/ann/Documents";
    QTest::newRow("a folder inside the program's")
        << program + "/data" << program << documents << true << windows << program + "/data";
    // "C:/Program Files/Orvanel2" begins with the whole program path, so a bare prefix comparison
    // would wrongly take it for the program's folder.
    QTest::newRow("a folder named like the program's and longer")
        << program + "2" << program << documents << true << windows << program + "2";
    // An empty program path must match nothing, so the current folder is kept.
    QTest::newRow("no program folder known") << work << QString() << documents << true << windows << work;
}

void tst_DialogFolder::choose()
{
    QFETCH(QString, current);
    QFETCH(QString, program);
    QFETCH(QString, documents);
    QFETCH(bool, documentsExists);
    QFETCH(Qt::CaseSensitivity, fileNameCase);
    QFETCH(QString, expected);

    dialogfolder::Folders folders;
    folders.current = current;
    folders.program = program;
    folders.documents = documents;
    folders.documentsExists = documentsExists;
    // The home folder of the platform the row's folders are written for.
    folders.home = fileNameCase == Qt::CaseInsensitive ? QStringLiteral("C:/Users/ann") : QStringLiteral("/home/ann");
    QCOMPARE(dialogfolder::choose(folders, fileNameCase), expected);
}

// The folders as this platform names them: the current folder that Qt reads
// and the program's folder must compare equal when they are the same.
void tst_DialogFolder::startedInProgramFolder()
{
    const QString previous = QDir::currentPath();
    const QString program = QCoreApplication::applicationDirPath();
    QVERIFY(QDir::setCurrent(program));
    const QString folder = dialogfolder::current();
    // A failing QVERIFY2 returns from the function at once, so the folder is restored first;
    // otherwise later tests would start in the program's folder.
    QDir::setCurrent(previous);
    QVERIFY2(QFileInfo(folder) != QFileInfo(program), qPrintable(folder));
    // Which folder comes back depends on the machine, so the test asks only that it exists and is
    // not the program's.
    QVERIFY2(QFileInfo(folder).isDir(), qPrintable(folder));
}

void tst_DialogFolder::startedElsewhere()
{
    const QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString previous = QDir::currentPath();
    QVERIFY(QDir::setCurrent(dir.path()));
    const QString folder = dialogfolder::current();
    // Leaving the temporary folder also lets QTemporaryDir delete it at the end of the function,
    // which Windows refuses for a process's current folder.
    QDir::setCurrent(previous);
    // QFileInfo compares the folders themselves, not their spelling, so a temporary path that runs
    // through a symbolic link still matches.
    QVERIFY2(QFileInfo(folder) == QFileInfo(dir.path()), qPrintable(folder));
}

// The main made here creates a QCoreApplication, which applicationDirPath() needs, without
// requiring a display.
QTEST_GUILESS_MAIN(tst_DialogFolder)
#include "tst_dialogfolder.moc"
