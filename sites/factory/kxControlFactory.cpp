#include "kxControlFactory.h"

#include "kxMorlithControl.h"
#include "kxwQuenbyControl.h"
#include "kxwTarvexControl.h"
#include "kxwZandoraControl.h"

namespace {
// In the order in which a name is compared.
const char *const SiteNames[] = {"Morlith", "Quenby", "Zandora", "Tarvex"};
enum SiteIndex { MorlithIndex, QuenbyIndex, ZandoraIndex, TarvexIndex };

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
    // Built once, by the first caller, before any caller can see it; never
    // destroyed.
    static kxControlFactory *const factory = new kxControlFactory;
    return factory;
}

QSharedPointer<IKxControl> kxControlFactory::newControl(int siteIndex)
{
    switch (siteIndex) {
    case MorlithIndex:
        return makeControl<kxMorlithControl>();
    case QuenbyIndex:
        return makeControl<kxwQuenbyControl>();
    case ZandoraIndex:
        return makeControl<kxwZandoraControl>();
    case TarvexIndex:
        return makeControl<kxwTarvexControl>();
    }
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
    cache.insert(siteName, control);
    return control;
}

QSharedPointer<IKxControl> kxControlFactory::tarvexControl()
{
    return createControl(QStringLiteral("Tarvex"), true);
}
