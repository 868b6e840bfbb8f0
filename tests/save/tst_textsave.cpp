// Saving a text given in pieces: the file holds the pieces' text encoded
// whole, however the pieces and the slices they are encoded in fall, and a
// text that cannot be saved leaves the earlier file as it was.
#include "save/textsave.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>

class tst_TextSave : public QObject
{
    Q_OBJECT

private slots:
    void save_data();
    void save();
    void openFailsOnce();
};

namespace {

class Pieces : public csvformat::TextPieces
{
public:
    explicit Pieces(const QStringList &pieces)
        : pieces(pieces)
    {
    }

    void rewind() override
    {
        index = 0;
        ++rewinds;
    }
    QStringView next() override { return index < pieces.size() ? QStringView(pieces[index++]) : QStringView(); }
    qint64 done() const override { return index; }
    qint64 total() const override { return pieces.size(); }

    int rewinds = 0;

private:
    QStringList pieces;
    int index = 0;
};

const QString kHan = QStringLiteral("汉");
const QString kPair = QString::fromUcs4(U"\U0001F600"); // two UTF-16 units
const QChar kLoneSurrogate(0xD800);

} // namespace

void tst_TextSave::save_data()
{
    QTest::addColumn<QStringList>("pieces");
    QTest::addColumn<QByteArray>("bytes"); // empty: not saved

    QTest::newRow("one piece") << QStringList{"a,b\n1,2"} << QByteArray("a,b\r\n1,2");
    QTest::newRow("line breaks between pieces")
        << QStringList{"a,b\n", "\n1,", kHan} << QByteArray("a,b\r\n\r\n1,\xE6\xB1\x89");
    QTest::newRow("pairs and line breaks")
        << QStringList{"a" + kPair + "b," + kPair + kPair + "\n", "\n" + kHan + kPair}
        << QByteArray("a\xF0\x9F\x98\x80"
                      "b,\xF0\x9F\x98\x80\xF0\x9F\x98\x80\r\n"
                      "\r\n\xE6\xB1\x89\xF0\x9F\x98\x80");
    QTest::newRow("lone surrogate in the last piece") << QStringList{"a,b\n", QString(kLoneSurrogate)} << QByteArray();
}

// However the pieces are cut into slices to be encoded, the file holds the
// same bytes: pairs of surrogates and line breaks stay whole.
void tst_TextSave::save()
{
    QFETCH(QStringList, pieces);
    QFETCH(QByteArray, bytes);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("table.csv"));
    qsizetype longest = 0;
    for (const QString &piece : pieces)
        longest = std::max(longest, qsizetype(piece.size()));

    for (qsizetype sliceUnits = 1; sliceUnits <= longest; ++sliceUnits) {
        QFile earlier(path);
        QVERIFY(earlier.open(QIODevice::WriteOnly | QIODevice::Truncate));
        earlier.write("earlier");
        earlier.close();

        Pieces text(pieces);
        QList<qint64> reports;
        const textsave::Failure failure = textsave::save(
            path, text, "\r\n",
            [&reports](qint64 done, qint64 total) {
                QVERIFY(done <= total);
                reports << done;
            },
            {}, sliceUnits);
        QVERIFY(std::is_sorted(reports.begin(), reports.end()));
        QVERIFY(!reports.isEmpty());
        QVERIFY(earlier.open(QIODevice::ReadOnly));
        if (bytes.isEmpty()) {
            QVERIFY(failure.unencodable);
            QVERIFY(!failure.file.failed());
            QCOMPARE(earlier.readAll(), QByteArray("earlier"));
            QCOMPARE(text.rewinds, 2); // GBK started again from the beginning
        } else {
            QVERIFY(!failure.failed());
            QCOMPARE(earlier.readAll(), bytes);
            QCOMPARE(text.rewinds, 1);
        }
        QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList{"table.csv"});
    }
}

// A file that cannot be made is not tried again in GBK.
void tst_TextSave::openFailsOnce()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("missing/table.csv"));
    Pieces text({QStringLiteral("a,b\n1,2")});
    const textsave::Failure failure = textsave::save(path, text, "\n");
    QVERIFY(!failure.unencodable);
    QCOMPARE(failure.file.step, filereplace::Step::Open);
    QCOMPARE(failure.file.reason, filereplace::Reason::NoFolder);
    QCOMPARE(text.rewinds, 1);
    QVERIFY(!QFileInfo::exists(path));
}

QTEST_APPLESS_MAIN(tst_TextSave)
#include "tst_textsave.moc"
