#include "ContentChecks.h"

#include "LocalCodePage.h"

namespace contentchecks {

QString firstFailure(const QString &title, const QString &body)
{
    if (title.isEmpty())
        return QStringLiteral("게시물 제목이 비어 있습니다.");
    if (title.size() < MinTitleLength)
        return QStringLiteral("게시물 제목은 %1자 이상 입니다.").arg(MinTitleLength);
    if (codepage::toLocal8Bit(title).size() > MaxTitleBytes)
        return QStringLiteral("게시물 제목은 영문 %1자 또는 한글 %2자 이하 입니다.")
            .arg(MaxTitleBytes)
            .arg(MaxTitleBytes / 2);
    if (body.simplified().isEmpty())
        return QStringLiteral("게시물 내용이 없습니다. 내용 작성후 변경사항 저장 버튼을 눌러주세요.");
    return {};
}

} // namespace contentchecks
