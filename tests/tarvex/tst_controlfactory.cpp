// The site-control factory: shared and new controls of the four sites, the
// exact site names, and one factory for concurrent first calls.

#include "kxControlFactory.h"
#include "kxwTarvexControl.h"

#include <QSet>
#include <QThread>
#include <QtTest>
#include <atomic>

// Qt Test runs the private slots in the order they are declared, and a slot with a matching _data
// slot once per row. Every slot gets the factory from kxControlFactory::instance() rather than
// making one, so the slots share it and the race for its creation can be tried only once per
// program run. A slot placed above the concurrency test would create the factory early and leave
// that test nothing to race for.
class ControlFactoryTest : public QObject {
    Q_OBJECT
private slots:
    // Runs first, before anything else created the factory.
    void concurrentFirstCallsMakeOneFactory()
    {
        constexpr int Threads = 8;
        // The threads spin on this flag until all eight have been started, so that their calls to
        // instance() overlap. Without it the first thread could be done before the last one
        // exists.
        std::atomic<bool> go{false};
        QList<QThread *> threads;
        // Sized before any thread starts, and each thread writes only its own element, so the
        // vector is not resized under the threads and needs no lock.
        QVector<kxControlFactory *> seen(Threads, nullptr);
        for (int i = 0; i < Threads; ++i) {
            // The index is captured by value because the loop goes on changing i. The flag and the
            // vector are captured by reference and must outlive the threads.
            threads << QThread::create([&go, &seen, i] {
                while (!go.load())
                    QThread::yieldCurrentThread();
                seen[i] = kxControlFactory::instance();
            });
            threads.last()->start();
        }
        go = true;
        for (QThread *thread : threads) {
            // The wait has to come before the delete, because destroying a running QThread aborts
            // the program, and before seen is read below.
            QVERIFY(thread->wait(5000));
            delete thread;
        }
        QVERIFY(seen.first() != nullptr);
        // Equal pointers collapse in the set, so a size of 1 means that all eight threads got the
        // same factory.
        QCOMPARE(QSet<kxControlFactory *>(seen.begin(), seen.end()).size(), 1);
        QCOMPARE(kxControlFactory::instance(), seen.first());
    }

    void sharedAndNewControls()
    {
        kxControlFactory *factory = kxControlFactory::instance();
        // Made before the shared control on purpose: if the factory kept this one as its shared
        // control, the inequality check below would fail.
        const QSharedPointer<IKxControl> unsharedFirst = factory->createControl(QStringLiteral("Tarvex"), false);
        const QSharedPointer<IKxControl> shared = factory->tarvexControl();
        QVERIFY(shared);
        QVERIFY(unsharedFirst);
        QVERIFY(unsharedFirst != shared);
        QCOMPARE(factory->tarvexControl(), shared);
        QCOMPARE(factory->createControl(QStringLiteral("Tarvex"), true), shared);
        // The same in the other order: with a shared control in place, a new one must neither be
        // that control nor replace it, which the next tarvexControl() call confirms.
        const QSharedPointer<IKxControl> unshared = factory->createControl(QStringLiteral("Tarvex"), false);
        QVERIFY(unshared != shared && unshared != unsharedFirst);
        QCOMPARE(factory->tarvexControl(), shared);
        QCOMPARE(shared->siteName(), QStringLiteral("Tarvex"));
        QVERIFY(dynamic_cast<kxwTarvexControl *>(shared.data()));
    }

    // Each name gives its own site's control, shared ones cached per name.
    void everySiteByName_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("Morlith") << "Morlith";
        QTest::newRow("Quenby") << "Quenby";
        QTest::newRow("Zandora") << "Zandora";
        QTest::newRow("Tarvex") << "Tarvex";
    }
    void everySiteByName()
    {
        QFETCH(QString, name);
        kxControlFactory *factory = kxControlFactory::instance();
        const QSharedPointer<IKxControl> shared = factory->createControl(name, true);
        QVERIFY(shared);
        QCOMPARE(shared->siteName(), name);
        QCOMPARE(factory->createControl(name, true), shared);
        const QSharedPointer<IKxControl> unshared = factory->createControl(name, false);
        QVERIFY(unshared && unshared != shared);
        QCOMPARE(unshared->siteName(), name);
        // The cast crosses from the interface to the QObject base, whose meta object names the
        // actual class of the control.
        QObject *object = dynamic_cast<QObject *>(shared.data());
        QVERIFY(object);
        const QByteArray className = object->metaObject()->className();
        // Morlith's class has the prefix "kx", the others "kxw": "Quenby" gives
        // "kxwQuenbyControl".
        const QByteArray expected = name == QLatin1String("Morlith") ? "kxMorlithControl"
                                                                     : "kxw" + name.toLatin1() + "Control";
        QCOMPARE(className, expected);
        for (const QString &other : {QStringLiteral("Morlith"), QStringLiteral("Quenby"),
                                     QStringLiteral("Zandora"), QStringLiteral("Tarvex")}) {
            if (other != name)
                QVERIFY(factory->createControl(other, true) != shared);
        }
    }

    // The last reference deletes the control through its own class.
    void unsharedControlIsDeletedWithItsLastReference()
    {
        QSharedPointer<IKxControl> control = kxControlFactory::instance()->createControl(QStringLiteral("Tarvex"), false);
        // A QPointer turns null when its object is destroyed. Since no event loop runs between
        // reset() and the check, the deletion must happen at once, and the factory must not hold a
        // reference to an unshared control.
        QPointer<QObject> object = dynamic_cast<QObject *>(control.data());
        QVERIFY(object);
        control.reset();
        QVERIFY(object.isNull());
    }

    void otherNames_data()
    {
        // Near misses in case and blanks as well as foreign names: the lookup neither trims nor
        // folds case, and gives a null pointer for each row, shared or not.
        QTest::addColumn<QString>("name");
        QTest::newRow("lower case") << "tarvex";
        QTest::newRow("upper case") << "TARVEX";
        QTest::newRow("blank around") << " Tarvex ";
        QTest::newRow("empty") << "";
        QTest::newRow("unknown") << "Example";
        QTest::newRow("Morlith in lower case") << "morlith";
        QTest::newRow("Zandora with a blank") << "Zandora ";
    }
    void otherNames()
    {
        QFETCH(QString, name);
        QVERIFY(!kxControlFactory::instance()->createControl(name, true));
        QVERIFY(!kxControlFactory::instance()->createControl(name, false));
    }
};

QTEST_MAIN(ControlFactoryTest)
#include "tst_controlfactory.moc"
