#include "UploadHandler.h"

#include "LinkLogText.h"
#include "LogText.h"
#include "kxwTarvexControl.h"

#include <QSharedPointer>
#include <QStringList>
#include <QtDebug>
#include <new>

namespace handler {

QString description()
{
    return QStringLiteral("Tarvex 업로드 프로그램");
}

void handleUrl(const QUrl &url)
{
    const QUrlQuery query(url);
    const QString action = url.host(QUrl::FullyDecoded);
    qInfo().noquote() << "[Drovik] URL 수신 :" << logtext::escaped(linklog::maskedLink(url));
    qInfo().noquote() << "  action :" << logtext::escaped(action);
    qInfo().noquote() << "  query  :" << logtext::escaped(linklog::maskedQueryText(query));
    if (action.compare(QLatin1String("resume"), Qt::CaseInsensitive) == 0)
        resumeUpload(query);
    else
        qWarning().noquote() << "지원하지 않는 action :" << logtext::escaped(action);
}

void resumeUpload(const QUrlQuery &query)
{
    const QString user = query.queryItemValue(QStringLiteral("user"), QUrl::FullyDecoded);
    const QString password = query.queryItemValue(QStringLiteral("userpw"), QUrl::FullyDecoded);
    const QString items = query.queryItemValue(QStringLiteral("item"), QUrl::FullyDecoded);
    qInfo().noquote() << "[resume] user :" << logtext::escaped(user) << ", item :" << logtext::escaped(items);
    if (user.isEmpty() || password.isEmpty()) {
        qWarning().noquote() << "[resume] user/userpw 파라미터가 필요합니다.";
        return;
    }

    const QSharedPointer<kxwTarvexControl> control(new (std::nothrow) kxwTarvexControl(nullptr));
    if (!control) {
        qWarning().noquote() << "[resume] 업로드 컨트롤 생성 실패";
        return;
    }
    if (!control->initUploadControl()) {
        qWarning().noquote() << "[resume] 컨트롤 초기화 실패 (업로드 클라이언트 미설치?)";
        return;
    }
    for (const QString &item : items.split(QLatin1Char('|'), Qt::SkipEmptyParts, Qt::CaseSensitive))
        control->uploadItem(user, password, QString(), item);
}

} // namespace handler
