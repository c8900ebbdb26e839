#include "kxControlFactory.h"

#include "kxwTarvexControl.h"

#include <QAtomicPointer>
#include <QMutex>
#include <QMutexLocker>

namespace {
QAtomicPointer<kxControlFactory> factoryInstance;

// In the order in which a name is compared.
const char *const SiteNames[] = {"Morlith", "Quenby", "Zandora", "Tarvex"};
constexpr int TarvexIndex = 3;

// The shared pointer is made from the concrete control, so the last
// reference deletes it through its own class.
template <typename Control>
QSharedPointer<IKxControl> makeControl()
{
    return QSharedPointer<Control>(new Control(nullptr));
}
} // namespace

kxControlFactory::kxControlFactory() : QObject(nullptr) {}

kxControlFactory *kxControlFactory::instance()
{
    kxControlFactory *existing = factoryInstance.loadAcquire();
    if (existing)
        return existing;
    static QMutex mutex;
    QMutexLocker lock(&mutex);
    existing = factoryInstance.loadAcquire();
    if (existing)
        return existing;
    auto *created = new kxControlFactory;
    factoryInstance.storeRelease(created);
    created->initSiteLists();
    return created;
}

void kxControlFactory::initSiteLists()
{
    for (const char *name : SiteNames) {
        siteNames << QString::fromLatin1(name);
        siteNamesCopy << QString::fromLatin1(name);
    }
}

QSharedPointer<IKxControl> kxControlFactory::newControl(int siteIndex)
{
    if (siteIndex == TarvexIndex)
        return makeControl<kxwTarvexControl>();
    // The Morlith, Quenby and Zandora controls are not part of this build.
    return QSharedPointer<IKxControl>();
}

QSharedPointer<IKxControl> kxControlFactory::createControl(const QString &siteName, bool shared)
{
    int siteIndex = -1;
    for (int i = 0; i < int(sizeof SiteNames / sizeof *SiteNames); ++i) {
        if (siteName == QLatin1String(SiteNames[i])) {
            siteIndex = i;
            break;
        }
    }
    if (siteIndex < 0)
        return QSharedPointer<IKxControl>();
    if (!shared)
        return newControl(siteIndex);

    const auto cached = cache.constFind(siteName);
    if (cached != cache.constEnd())
        return *cached;
    const QSharedPointer<IKxControl> control = newControl(siteIndex);
    if (control)
        cache.insert(siteName, control);
    return control;
}

QSharedPointer<IKxControl> kxControlFactory::tarvexControl()
{
    return createControl(QStringLiteral("Tarvex"), true);
}
