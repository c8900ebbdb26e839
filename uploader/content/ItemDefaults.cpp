/*
 * Reads and writes single settings through a short-lived default QSettings, so the application's
 * organization and name must be set before the first call.
 */
#include "ItemDefaults.h"

#include <QSettings>

QString TextSetting::read() const
{
    // The fallback is decoded as UTF-8 because it may hold Korean text, which Latin-1 would
    // garble.
    return QSettings().value(QLatin1String(key), QString::fromUtf8(fallback)).toString();
}

QString TextSetting::stored() const
{
    return QSettings().value(QLatin1String(key)).toString();
}

void TextSetting::write(const QString &value) const
{
    QSettings().setValue(QLatin1String(key), value);
}

bool FlagSetting::read() const
{
    return QSettings().value(QLatin1String(key), fallback).toBool();
}

void FlagSetting::write(bool value) const
{
    QSettings().setValue(QLatin1String(key), value);
}

int CountSetting::read() const
{
    return QSettings().value(QLatin1String(key), fallback).toInt();
}

void CountSetting::write(int value) const
{
    QSettings().setValue(QLatin1String(key), value);
}
