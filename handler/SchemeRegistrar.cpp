/*
 * Builds the class keys and the desktop entry that make one program the opener of a URL scheme,
 * compares them with a program, and takes them away. The command text comes from openCommandFor in
 * both directions, so the check compares against exactly what registration wrote. The object holds
 * only the scheme and description; the state itself lives in the class store and the desktop
 * entry.
 */
#include "SchemeRegistrar.h"

#include "ClientClassStore.h"
#include "SchemeDesktopHandler.h"

#include <QDir>
#include <utility>

namespace {
const QString DefaultValue = QStringLiteral("Default");
} // namespace

SchemeRegistrar::SchemeRegistrar(QString scheme, QString description)
    : scheme(std::move(scheme)), description(std::move(description))
{
}

QString SchemeRegistrar::openCommandFor(const QString &exePath) const
{
    // The two-argument arg() fills both markers in one pass, so a percent sequence inside the path
    // is not taken for a marker. For /opt/up the result is "/opt/up" "%1".
    return QStringLiteral("\"%1\" \"%2\"").arg(QDir::toNativeSeparators(exePath), QStringLiteral("%1"));
}

bool SchemeRegistrar::isRegistered(const QString &exePath) const
{
    const QString command =
        ClientClassStore().keyValue(scheme + QStringLiteral("\\shell\\open\\command"), DefaultValue);
    if (command.compare(openCommandFor(exePath), Qt::CaseInsensitive) != 0)
        return false;
    return platform::SchemeDesktopHandler(scheme, description).isInstalledFor(exePath);
}

bool SchemeRegistrar::registerHandler(const QString &exePath) const
{
    // openCommandFor converts this path again, which leaves an already native path unchanged.
    const QString program = QDir::toNativeSeparators(exePath);
    const QList<ClientClassStore::KeyValue> keys{
        {scheme, DefaultValue, QStringLiteral("URL:") + description},
        {scheme, QStringLiteral("URL Protocol"), QString()},
        {scheme + QStringLiteral("\\DefaultIcon"), DefaultValue, QStringLiteral("\"%1\",0").arg(program)},
        {scheme + QStringLiteral("\\shell\\open\\command"), DefaultValue, openCommandFor(program)},
    };
    // Every key counts: a scheme with its command but without the desktop
    // entry (or the other way round) does not start the handler.
    const bool keysWritten = ClientClassStore().setKeyValues(keys);
    const bool entryInstalled = platform::SchemeDesktopHandler(scheme, description).install(exePath);
    return keysWritten && entryInstalled;
}

bool SchemeRegistrar::unregisterHandler() const
{
    // Both results are taken before they are combined, so a failure here does not keep the desktop
    // entry from being removed.
    const bool keysRemoved = ClientClassStore().removeKey(scheme);
    const bool entryRemoved = platform::SchemeDesktopHandler(scheme, description).remove();
    return keysRemoved && entryRemoved;
}
