// The Tarvex seller service: login with the demo account, registration of
// content items and image uploads for descriptions. Registrations are kept
// as JSON lines and images as files under <data-dir>/tarvex.
#include "StandinRoutes.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>
#include <QMutexLocker>
#include <QRegularExpression>
#include <QSet>
#include <QUuid>
#include <memory>

namespace {

const QByteArray SessionCookie = "tarvex_session";

struct TarvexState {
    QMutex mutex;
    QSet<QByteArray> sessions;
    int nextBoard = 1000;
    int nextImage = 1;
    QString folder; // <data-dir>/tarvex
};

fakehttp::Reply jsonReply(const QJsonObject &object)
{
    return fakehttp::Reply::json(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

fakehttp::Reply failure(const QString &message, const char *status = "400")
{
    return jsonReply({{"status", QString::fromLatin1(status)}, {"message", QJsonArray{message}}});
}

bool signedIn(TarvexState &state, const fakehttp::Request &request)
{
    QMutexLocker lock(&state.mutex);
    for (const auto &cookie : request.cookies()) {
        if (cookie.first == SessionCookie && state.sessions.contains(cookie.second))
            return true;
    }
    return false;
}

// Only letters, digits, dot, dash and underscore reach the file system.
QString safeFileName(const QString &name)
{
    QString safe = name;
    safe.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9._-]")), QStringLiteral("_"));
    while (safe.startsWith(QLatin1Char('.')))
        safe.remove(0, 1);
    return safe.isEmpty() ? QStringLiteral("image") : safe.left(80);
}

// The file list names at least one file: a folder's own entry ("-1" as its
// size) does not count, so an empty folder is refused as the site does.
bool holdsAFile(const QString &fileList)
{
    const QStringList entries = fileList.split(QStringLiteral("<>"), Qt::SkipEmptyParts);
    for (const QString &entry : entries) {
        const QStringList fields = entry.split(QStringLiteral("||"));
        if (fields.size() >= 2 && fields.at(1) != QLatin1String("-1"))
            return true;
    }
    return false;
}

} // namespace

STANDIN_ROUTES(tarvexSeller)
{
    auto state = std::make_shared<TarvexState>();
    state->folder = QDir(context.dataDir).filePath(QStringLiteral("tarvex"));
    QDir().mkpath(QDir(state->folder).filePath(QStringLiteral("images")));
    const QString userId = context.userId;
    const QString password = context.password;
    const QString origin = context.origin;

    server.route("POST", "/www/SellerApi/user_login/", [=](const fakehttp::Request &request) {
        if (request.formValue(QStringLiteral("method")) != QLatin1String("login"))
            return failure(QStringLiteral("잘못된 요청입니다."));
        if (request.formValue(QStringLiteral("user_email")) != userId
            || request.formValue(QStringLiteral("user_pass")) != password)
            return failure(QStringLiteral("아이디 또는 비밀번호가 일치하지 않습니다."), "401");
        const QByteArray session = QUuid::createUuid().toByteArray(QUuid::WithoutBraces);
        {
            QMutexLocker lock(&state->mutex);
            state->sessions.insert(session);
        }
        fakehttp::Reply reply = jsonReply(
            {{"status", "200"}, {"nickname", QStringLiteral(" 데모  판매자 ")}, {"cash_base", "100"}});
        reply.header("Set-Cookie", SessionCookie + '=' + session + "; Path=/; HttpOnly");
        return reply;
    });

    server.route("POST", "/www/SellerUpload/upload_action", [=](const fakehttp::Request &request) {
        if (!signedIn(*state, request))
            return failure(QStringLiteral("로그인이 필요합니다."), "403");
        const fakehttp::FieldList fields = request.formFields();
        if (request.formValue(QStringLiteral("uploadTitle")).trimmed().isEmpty())
            return failure(QStringLiteral("제목을 입력해 주세요."));
        if (!holdsAFile(request.formValue(QStringLiteral("nfile_files"))))
            return failure(QStringLiteral("업로드할 파일이 없습니다."));

        QJsonObject record;
        QJsonArray form;
        for (const auto &field : fields)
            form.append(QJsonArray{field.first, field.second});
        int board = 0;
        {
            QMutexLocker lock(&state->mutex);
            board = state->nextBoard++;
            record.insert(QStringLiteral("bbs_idx"), QString::number(board));
            record.insert(QStringLiteral("form"), form);
            QFile log(QDir(state->folder).filePath(QStringLiteral("registrations.jsonl")));
            if (log.open(QIODevice::WriteOnly | QIODevice::Append))
                log.write(QJsonDocument(record).toJson(QJsonDocument::Compact) + '\n');
        }
        // The pass value is a one-time upload ticket, never the seller's password.
        return jsonReply({{"status", "200"},
                          {"userid", userId},
                          {"userpw", QUuid::createUuid().toString(QUuid::Id128)},
                          {"cate1", request.formValue(QStringLiteral("cateMain"))},
                          {"bbs_idx", QString::number(board)}});
    });

    server.route("POST", "/html/upload/file_uploader_html5_seller.php", [=](const fakehttp::Request &request) {
        if (!signedIn(*state, request))
            return failure(QStringLiteral("로그인이 필요합니다."), "403");
        const QString name = QString::fromUtf8(request.header("file-name"));
        if (name.isEmpty() || request.body.isEmpty()
            || request.header("file-size") != QByteArray::number(request.body.size()))
            return failure(QStringLiteral("이미지 파일이 올바르지 않습니다."));
        QString stored;
        {
            QMutexLocker lock(&state->mutex);
            stored = QStringLiteral("%1_%2").arg(state->nextImage++).arg(safeFileName(name));
        }
        QFile file(QDir(state->folder).filePath(QStringLiteral("images/") + stored));
        if (!file.open(QIODevice::WriteOnly) || file.write(request.body) != request.body.size())
            return failure(QStringLiteral("이미지를 저장하지 못했습니다."), "500");
        return jsonReply({{"status", "200"},
                          {"file_name", name},
                          {"image_url", origin + QStringLiteral("/tarvex/images/") + stored}});
    });

    server.route("GET", "/tarvex/images/*", [=](const fakehttp::Request &request) {
        const QString stored = QString::fromUtf8(QByteArray::fromPercentEncoding(
            request.path.mid(int(qstrlen("/tarvex/images/")))));
        if (stored != safeFileName(stored))
            return fakehttp::Reply::notFound();
        QFile file(QDir(state->folder).filePath(QStringLiteral("images/") + stored));
        if (!file.open(QIODevice::ReadOnly))
            return fakehttp::Reply::notFound();
        return fakehttp::Reply::text(file.readAll(), 200, "application/octet-stream");
    });
}
