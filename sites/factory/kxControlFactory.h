#pragma once
// The process-wide place where the uploader gets its site controls: creates
// a control by the site's name and caches shared ones, so every window and
// dialog talks to the same control, network manager, cookies and upload
// client.

#include "IKxControl.h"

#include <QMap>
#include <QObject>
#include <QSharedPointer>
#include <QString>

class kxControlFactory : public QObject {
    Q_OBJECT
public:
    // Created on first call, from any thread; never destroyed.
    static kxControlFactory *instance();

    // A control for "Morlith", "Quenby", "Zandora" or "Tarvex" (exact
    // case); null for any other name. `shared` returns the cached control,
    // creating it on first use; otherwise a new control every call.
    QSharedPointer<IKxControl> createControl(const QString &siteName, bool shared);
    // The shared Tarvex control that the user interface works with.
    QSharedPointer<IKxControl> tarvexControl();

private:
    kxControlFactory();
    static QSharedPointer<IKxControl> newControl(int siteIndex);

    QMap<QString, QSharedPointer<IKxControl>> cache;
};
