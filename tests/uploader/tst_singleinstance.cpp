// One uploader per user: the second start is refused and reaches the first
// one; a crashed first instance does not block the next start.

#include "SingleInstanceGuard.h"

#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>
#include <csignal>

class TestSingleInstance : public QObject {
    Q_OBJECT
private slots:
    void secondStartIsRefusedAndReachesFirst();
    void releasedLockCanBeTakenAgain();
    void crashedOwnerDoesNotBlock();
    void notifyWithoutListenerFails();
};

void TestSingleInstance::secondStartIsRefusedAndReachesFirst()
{
    QTemporaryDir folder;
    SingleInstanceGuard first(QStringLiteral("tarvex_yomdar"), folder.path());
    QVERIFY(first.tryAcquire());
    QSignalSpy activation(&first, &SingleInstanceGuard::activationRequested);

    SingleInstanceGuard second(QStringLiteral("tarvex_yomdar"), folder.path());
    QVERIFY(!second.tryAcquire());
    QVERIFY(!second.isPrimary());
    QVERIFY(second.notifyPrimary());
    QVERIFY(activation.wait(2000));
    QCOMPARE(activation.count(), 1);

    // another key is another program
    SingleInstanceGuard other(QStringLiteral("other_program"), folder.path());
    QVERIFY(other.tryAcquire());
}

void TestSingleInstance::releasedLockCanBeTakenAgain()
{
    QTemporaryDir folder;
    {
        SingleInstanceGuard first(QStringLiteral("k"), folder.path());
        QVERIFY(first.tryAcquire());
    }
    SingleInstanceGuard next(QStringLiteral("k"), folder.path());
    QVERIFY(next.tryAcquire());
    QSignalSpy activation(&next, &SingleInstanceGuard::activationRequested);
    SingleInstanceGuard later(QStringLiteral("k"), folder.path());
    QVERIFY(later.notifyPrimary());
    QVERIFY(activation.wait(2000));
}

void TestSingleInstance::crashedOwnerDoesNotBlock()
{
    // A child process takes the lock and its socket the same way, then is
    // killed without any clean-up.
    QTemporaryDir folder;
    QProcess holder;
    holder.setProgram(QStringLiteral(INSTANCE_HOLDER));
    holder.setArguments({folder.path()});
    holder.start();
    QVERIFY(holder.waitForReadyRead(5000));
    QCOMPARE(holder.readAll().trimmed(), QByteArray("held"));

    SingleInstanceGuard blocked(QStringLiteral("tarvex_yomdar"), folder.path());
    QVERIFY(!blocked.tryAcquire());

    ::kill(pid_t(holder.processId()), SIGKILL);
    QVERIFY(holder.waitForFinished(5000));
    QVERIFY(QFile::exists(blocked.lockFilePath()));

    SingleInstanceGuard next(QStringLiteral("tarvex_yomdar"), folder.path());
    QVERIFY(next.tryAcquire());
    // the dead instance's socket file was replaced: later starts reach us
    QSignalSpy activation(&next, &SingleInstanceGuard::activationRequested);
    SingleInstanceGuard later(QStringLiteral("tarvex_yomdar"), folder.path());
    QVERIFY(!later.tryAcquire());
    QVERIFY(later.notifyPrimary());
    QVERIFY(activation.wait(2000));
}

void TestSingleInstance::notifyWithoutListenerFails()
{
    QTemporaryDir folder;
    SingleInstanceGuard lone(QStringLiteral("k"), folder.path());
    QVERIFY(!lone.notifyPrimary(200));
}

QTEST_GUILESS_MAIN(TestSingleInstance)
#include "tst_singleinstance.moc"
