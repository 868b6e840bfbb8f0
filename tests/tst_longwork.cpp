/*
 * Checks that LongWork holds the wait cursor while it lives and shows a progress window only once
 * the work has lasted a while. Each test keeps the object in an inner block, so its destructor has
 * run before the last check.
 */
#include "longwork.h"

#include <QApplication>
#include <QLabel>
#include <QProgressDialog>
#include <QPushButton>
#include <QTest>

class tst_LongWork : public QObject
{
    Q_OBJECT

private slots:
    void waitCursorWhileWorking();
    void progressDialogAfterHalfASecond();
};

void tst_LongWork::waitCursorWhileWorking()
{
    QWidget window;
    {
        LongWork work(&window, QStringLiteral("正在导入"));
        // Null when no override is set; a failed QVERIFY leaves the test before the next line
        // dereferences it.
        QVERIFY(QApplication::overrideCursor());
        QCOMPARE(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
        work.progress(1, 2);
        QVERIFY(!window.findChild<QProgressDialog *>()); // short work shows no dialog
    }
    QVERIFY(!QApplication::overrideCursor());
}

void tst_LongWork::progressDialogAfterHalfASecond()
{
    QWidget window;
    window.show();
    {
        LongWork work(&window, QStringLiteral("正在导入 a.csv"));
        // Sleeps without running events, so no timer can fire before progress() is called.
        QTest::qSleep(600);
        work.progress(1, 4);
        auto *dialog = window.findChild<QProgressDialog *>();
        QVERIFY(dialog);
        QVERIFY(dialog->isVisible());
        QCOMPARE(dialog->windowModality(), Qt::WindowModal);
        QCOMPARE(dialog->labelText(), QStringLiteral("正在导入 a.csv"));
        QVERIFY(dialog->findChildren<QPushButton *>().isEmpty()); // nothing to cancel with
        // One of four steps is a quarter on whatever scale the dialog uses, such as 25 of 100.
        QCOMPARE(dialog->value() * 4, dialog->maximum());
    }
    // Hiding the dialog would not pass: it must no longer be a child of the window.
    QVERIFY(!window.findChild<QProgressDialog *>());
}

QTEST_MAIN(tst_LongWork)
#include "tst_longwork.moc"
