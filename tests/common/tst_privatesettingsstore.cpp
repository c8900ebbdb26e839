// The settings store that holds the enciphered password is the user's alone:
// made private before the first write, tightened when it exists, and kept
// private when QSettings rewrites it.

#include "PrivateSettingsStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

namespace {
// Runs makeSettingsStorePrivate() on real temporary folders and reads the resulting permissions
// back from the file system. A new and an existing store must both end with the folder at 0700 and
// the file at 0600, and a folder that cannot be made must give false and a warning. QSettings then
// works on the same path to show that the contents survive.
int mode(const QString &path)
{
    struct stat info {};
    // 07777 drops the file type and keeps the permission bits. No real mode is -1, so a missing
    // path fails the comparison instead of passing it.
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? int(info.st_mode & 07777) : -1;
}
} // namespace

class TestPrivateSettingsStore : public QObject {
    Q_OBJECT
private slots:
    void newStoreStaysPrivateThroughWrites();
    void existingStoreIsTightened();
    void unusableFolderIsReported();
};

void TestPrivateSettingsStore::newStoreStaysPrivateThroughWrites()
{
    QTemporaryDir home;
    const QString folder = home.filePath(QStringLiteral(".config/Tarvex"));
    const QString file = folder + QStringLiteral("/yomdar.conf");
    QVERIFY(makeSettingsStorePrivate(file));
    QCOMPARE(mode(folder), 0700);
    QCOMPARE(mode(file), 0600);

    for (int round = 0; round < 2; ++round) { // a first write, then a rewrite
        QSettings settings(file, QSettings::IniFormat);
        settings.setValue(QStringLiteral("user_pw"), QStringLiteral("enciphered-%1").arg(round));
        // Forces the write now; otherwise the mode below might be read before QSettings has
        // touched the file.
        settings.sync();
        QCOMPARE(settings.status(), QSettings::NoError);
        QCOMPARE(mode(file), 0600);
    }
    QCOMPARE(QSettings(file, QSettings::IniFormat).value(QStringLiteral("user_pw")).toString(),
             QStringLiteral("enciphered-1"));
}

void TestPrivateSettingsStore::existingStoreIsTightened()
{
    QTemporaryDir home;
    const QString folder = home.filePath(QStringLiteral("Tarvex"));
    const QString file = folder + QStringLiteral("/yomdar.conf");
    QVERIFY(QDir().mkpath(folder));
    // Qt keeps one hex digit each for owner, user, group and other, so 0x7055 is 7, 0, 5, 5, or
    // 0755 on disk.
    QVERIFY(QFile::setPermissions(folder, QFile::Permissions(0x7055)));
    QFile existing(file);
    QVERIFY(existing.open(QIODevice::WriteOnly));
    existing.write("[General]\nuser_id=seller\n");
    existing.close();
    QVERIFY(::chmod(QFile::encodeName(file).constData(), 0644) == 0);
    QCOMPARE(mode(folder), 0755);

    QVERIFY(makeSettingsStorePrivate(file));
    QCOMPARE(mode(folder), 0700);
    QCOMPARE(mode(file), 0600);
    // Tightening must not truncate the file the user already has.
    QCOMPARE(QSettings(file, QSettings::IniFormat).value(QStringLiteral("user_id")).toString(),
             QStringLiteral("seller"));
}

void TestPrivateSettingsStore::unusableFolderIsReported()
{
    QTemporaryDir home;
    const QString plain = home.filePath(QStringLiteral("Tarvex"));
    QFile blocker(plain);
    QVERIFY(blocker.open(QIODevice::WriteOnly)); // a file where the folder belongs
    blocker.close();
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("cannot make the folder private")));
    QVERIFY(!makeSettingsStorePrivate(plain + QStringLiteral("/yomdar.conf")));
}

QTEST_GUILESS_MAIN(TestPrivateSettingsStore)
#include "tst_privatesettingsstore.moc"
