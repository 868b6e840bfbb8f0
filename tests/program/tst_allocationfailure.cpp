// Running out of memory anywhere in a load or a save, on any of its
// threads, must end the work with std::bad_alloc or a notice and leave
// everything as it was: never end the program. The test makes the k-th
// allocation from now fail, for every k until the work passes untouched,
// by standing in for the C library's malloc (which operator new and Qt's
// containers call), so Linux with glibc only, and not under the address
// sanitizer, which has a malloc of its own.
#include "format/csvformat.h"
#include "platform/fileio.h"
#include "platform/filereplace.h"
#include "support/formattext.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <cerrno>
#include <cstdlib>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ORVANEL_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define ORVANEL_ASAN 1
#endif
#if defined(__GLIBC__) && !defined(ORVANEL_ASAN)
#define ORVANEL_FAILING_MALLOC 1
#endif

namespace {

// Allocations left before the one that fails; 0 when none is to fail.
std::atomic<long> allocationsLeft{0};
std::atomic<bool> failureMade{false};

#ifdef ORVANEL_FAILING_MALLOC
bool failsNow()
{
    if (allocationsLeft.load(std::memory_order_relaxed) == 0)
        return false;
    if (allocationsLeft.fetch_sub(1) != 1)
        return false;
    failureMade = true;
    errno = ENOMEM; // as the C library's own allocation failure sets it
    return true;
}
#endif

// Arms the k-th allocation from now to fail; the destructor disarms it.
class FailingAllocation
{
public:
    explicit FailingAllocation(long k)
    {
        failureMade = false;
        allocationsLeft = k;
    }
    ~FailingAllocation() { allocationsLeft = 0; }
    bool made() const { return failureMade; }
};

// A new file that keeps nothing, and tells whether it was put in place.
class FileInMemory : public filereplace::FileBeside
{
public:
    explicit FileInMemory(std::atomic<bool> *placed)
        : placed(placed)
    {
    }
    bool write(const char *, qint64, filereplace::Failure *) override { return true; }
    bool flush(filereplace::Failure *) override { return true; }
    bool putInPlace(const filereplace::Waiting &, filereplace::Failure *) override
    {
        *placed = true;
        return true;
    }

private:
    std::atomic<bool> *placed;
};

// A file's bytes, read as a device made before the allocations fail: a
// QObject cannot be made when memory runs out.
class BytesDevice : public QIODevice
{
public:
    explicit BytesDevice(const QByteArray &bytes)
        : bytes(bytes)
    {
        open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    }

protected:
    qint64 readData(char *data, qint64 size) override
    {
        const qint64 count = std::min<qint64>(size, bytes.size() - at);
        std::copy_n(bytes.constData() + at, count, data);
        at += count;
        return count;
    }
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    const QByteArray bytes;
    qint64 at = 0;
};

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.flush();
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

#ifdef ORVANEL_FAILING_MALLOC
extern "C" {
void *__libc_malloc(size_t size);
void *__libc_calloc(size_t count, size_t size);
void *__libc_realloc(void *pointer, size_t size);

void *malloc(size_t size)
{
    return failsNow() ? nullptr : __libc_malloc(size);
}

void *calloc(size_t count, size_t size)
{
    return failsNow() ? nullptr : __libc_calloc(count, size);
}

void *realloc(void *pointer, size_t size)
{
    return failsNow() ? nullptr : __libc_realloc(pointer, size);
}
}
#endif

class tst_AllocationFailure : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void save();
    void read();
    void parse();

private:
    QTemporaryDir dir;
};

void tst_AllocationFailure::initTestCase()
{
#ifndef ORVANEL_FAILING_MALLOC
    QSKIP("needs glibc's malloc, without the address sanitizer");
#endif
    QVERIFY(dir.isValid());
}

// A failed write, wait or commit fails the save, and a save put in place
// says so. The new file is one of the test's own: what the toolkit makes
// of a file is a QObject, which cannot be made when memory runs out.
void tst_AllocationFailure::save()
{
    const QByteArray piece = "姓名,城市\n张三,北京";
    for (long k = 1;; ++k) {
        std::atomic<bool> placed{false};
        bool committed = false;
        bool threw = false;
        bool fileFailed = false;
        bool failed;
        {
            FailingAllocation failing(k);
            try {
                fileio::NewFileOptions options;
                options.open = [&placed](const QString &, filereplace::Failure *) {
                    return std::make_unique<FileInMemory>(&placed);
                };
                fileio::NewFile file(dir.filePath(QStringLiteral("saved.csv")), {}, options);
                for (int i = 0; i < 4 && file.write(piece); ++i) {}
                committed = file.allWritten() && file.commit();
                fileFailed = file.failed();
            } catch (const std::bad_alloc &) {
                threw = true;
            }
            failed = failing.made();
        }
        QCOMPARE(committed, placed.load());
        QVERIFY(!committed || !fileFailed);
        QVERIFY(!(threw || !committed) || failed);
        if (!failed)
            break; // every allocation of the save has failed once
    }
}

void tst_AllocationFailure::read()
{
    const QString path = dir.filePath(QStringLiteral("read.csv"));
    QByteArray bytes;
    for (int row = 0; row < 200; ++row)
        bytes += "甲,乙,丙\r\n" + QByteArray::number(row) + ",a,b\n";
    QVERIFY(writeFile(path, bytes));
    for (long k = 1;; ++k) {
        fileio::ReadOptions options;
        options.pieceBytes = 512;
        options.blockBytes = 100;
        auto device = std::make_unique<BytesDevice>(bytes);
        options.open = [&device](const QString &, QString *) { return std::unique_ptr<QIODevice>(std::move(device)); };
        fileio::ReadResult result;
        bool threw = false;
        bool failed;
        {
            FailingAllocation failing(k);
            try {
                result = fileio::readFile(path, {}, {}, options);
            } catch (const std::bad_alloc &) {
                threw = true;
            }
            failed = failing.made();
        }
        if (threw || result.failure.failed()) {
            QVERIFY(failed);
            QVERIFY(result.pieces.empty());
        } else {
            QByteArray joined;
            for (const QByteArray &piece : result.pieces)
                joined += piece;
            QCOMPARE(joined, bytes);
        }
        if (!failed)
            break;
    }
}

// Large enough to be split on several threads, whose start may fail too.
void tst_AllocationFailure::parse()
{
    QByteArray bytes = "a,b,c\n";
    while (bytes.size() < (12 << 20))
        bytes += "1234567,abcdefg,hijklmn\n";
    const QList<QStringList> expectedStart{{"a", "b", "c"}, {"1234567", "abcdefg", "hijklmn"}};
    for (long k = 1;; ++k) {
        csvformat::ParseResult result;
        bool threw = false;
        bool failed;
        {
            csvformat::FileBytes pieces{bytes};
            FailingAllocation failing(k);
            try {
                result = csvformat::parse(std::move(pieces));
            } catch (const std::bad_alloc &) {
                threw = true;
            }
            failed = failing.made();
        }
        if (!threw) {
            QCOMPARE(result.error, csvformat::ParseError::None);
            QCOMPARE(formattext::fields(result.rows, 0), expectedStart[0]);
            QCOMPARE(formattext::fields(result.rows, result.rows.size() - 1), expectedStart[1]);
        }
        QVERIFY(!threw || failed);
        if (!failed)
            break;
    }
}

QTEST_APPLESS_MAIN(tst_AllocationFailure)
#include "tst_allocationfailure.moc"
