#pragma once

#include <QString>
#include <QUrl>

// The name under which an installer downloaded from `url` is saved: the last
// component of the URL's decoded path, or "tarvex_ym_setup.exe" when that is
// empty or could name another folder ("." and "..").
QString installerFileName(const QUrl &url);
