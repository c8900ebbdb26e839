#include "IKxControl.h"

#include "SharedUtilities.h"

#include <QNetworkCookie>
#include <QtDebug>

ClearCookie::~ClearCookie() = default;

IKxControl::IKxControl()
    : host(nullptr, Qt::WindowFlags())
{
    manager.setCookieJar(&jar);
    // setCookieJar makes the manager the jar's parent; the jar is a member
    // and dies with the control.
    jar.setParent(nullptr);
}

IKxControl::~IKxControl() = default;

void IKxControl::reserved() {}

bool IKxControl::supportsBumpUp()
{
    showAlert(QStringLiteral("해당 사이트는 아직 끌어 올리기 기능을 지원하지 않습니다."));
    return false;
}

bool IKxControl::listContents(const QString &, const QString &, const QString &, int,
                              ContentListCallback)
{
    return true;
}

bool IKxControl::bumpUp(const QString &, QString &)
{
    return false;
}

void IKxControl::clearCookies()
{
    for (const QNetworkCookie &cookie : jar.allCookies())
        jar.deleteCookie(cookie);
}

void IKxControl::onSubfolder(const QString &, const QString &) {}

void IKxControl::fillMainCategories(QComboBox *) {}

void IKxControl::fillSubCategories(QComboBox *, const QString &) {}

bool IKxControl::loadUploadControl(const QString &classId)
{
    // After one success the class id is no longer looked at: a later call with another id also
    // returns true and keeps the first control.
    if (controlLoaded)
        return true;
    if (!host.setControl(classId))
        return false;
    controlLoaded = true;
    return true;
}

bool IKxControl::uploadClientReady()
{
    if (controlLoaded || initUploadControl())
        return true;
    qWarning().noquote() << siteName() << "registration: the upload client cannot be created";
    showAlert(siteName() + QStringLiteral(" 업로드 클라이언트가 설치되지 않았습니다. 설치후 다시 실행 해주세요."));
    return false;
}

QNetworkAccessManager *IKxControl::networkManager()
{
    return &manager;
}

QNetworkCookieJar *IKxControl::cookieJar()
{
    return &jar;
}

UploadClientHost *IKxControl::uploadControl()
{
    return &host;
}
