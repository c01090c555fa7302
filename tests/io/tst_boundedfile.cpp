// The one bounded way of reading a file: a regular file within the limit, whole;
// anything else refused at once.
#include "HostileFiles.h"
#include "io/BoundedFile.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using HostileFiles::Kind;
using Outcome = BoundedFile::Outcome;
Q_DECLARE_METATYPE(Outcome)

class TestBoundedFile : public QObject
{
    Q_OBJECT

    QTemporaryDir dir;

    QString write(const QString &name, const QByteArray &bytes)
    {
        const QString path = dir.filePath(name);
        QFile file(path);
        if (file.open(QIODevice::WriteOnly))
            file.write(bytes);
        return path;
    }

private slots:
    void hostileFilesAreRefusedWithoutWaiting_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<Outcome>("outcome");
        for (const Kind kind : HostileFiles::all())
            QTest::newRow(HostileFiles::name(kind))
                << int(kind)
                << (kind == Kind::Sparse            ? Outcome::TooLarge
                           : kind == Kind::LinkLoop ? Outcome::Missing
                                                    : Outcome::NotRegular);
    }
    void hostileFilesAreRefusedWithoutWaiting()
    {
        QFETCH(int, kind);
        QFETCH(Outcome, outcome);
        const QString path = dir.filePath(QStringLiteral("hostile"));
        QVERIFY(HostileFiles::make(path, Kind(kind)));
        const BoundedFile::Result result = BoundedFile::read(path, 1024 * 1024);
        QCOMPARE(result.outcome, outcome);
        QVERIFY(result.bytes.isEmpty());
        QVERIFY(!BoundedFile::isReadable(path, 1024 * 1024));
    }

    void regularFilesAreReadWholeUpToTheLimit_data()
    {
        QTest::addColumn<int>("size");
        QTest::addColumn<int>("limit");
        QTest::addColumn<Outcome>("outcome");
        QTest::newRow("empty") << 0 << 10 << Outcome::Read;
        QTest::newRow("at the limit") << 10 << 10 << Outcome::Read;
        QTest::newRow("one past") << 11 << 10 << Outcome::TooLarge;
    }
    void regularFilesAreReadWholeUpToTheLimit()
    {
        QFETCH(int, size);
        QFETCH(int, limit);
        QFETCH(Outcome, outcome);
        QByteArray bytes(size, 'x');
        for (int i = 0; i < size; ++i)
            bytes[i] = char('a' + i);
        const QString path = write(QStringLiteral("file"), bytes);
        const BoundedFile::Result result = BoundedFile::read(path, limit);
        QCOMPARE(result.outcome, outcome);
        QCOMPARE(result.bytes, outcome == Outcome::Read ? bytes : QByteArray());
        QCOMPARE(BoundedFile::isReadable(path, limit), outcome == Outcome::Read);
    }

    void missingAndFolderAreRefused()
    {
        QCOMPARE(BoundedFile::read(dir.filePath("none"), 10).outcome, Outcome::Missing);
        QCOMPARE(BoundedFile::read(dir.path(), 10).outcome, Outcome::NotRegular);
        QCOMPARE(BoundedFile::read(QString(), 10).outcome, Outcome::Missing);
    }
};

QTEST_GUILESS_MAIN(TestBoundedFile)
#include "tst_boundedfile.moc"
