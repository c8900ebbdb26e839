// The Tarvex seller service: login with the demo account, registration of
// content items and image uploads for descriptions. Registrations are kept
// as JSON lines and images as files under <data-dir>/tarvex.
#include "StandinRoutes.h"
#include "StandinSiteStore.h"

#include <QJsonArray>
#include <QUuid>
#include <memory>

namespace {

const QByteArray SessionCookie = "tarvex_session";

// The status travels as text inside the JSON body, and the message is wrapped in an array even
// when there is one text. Each refusal below goes through here, so they share that shape; 400
// applies unless a handler passes another code.
fakehttp::Reply failure(const QString &message, const char *status = "400")
{
    return StandinSiteStore::json({{"status", QString::fromLatin1(status)}, {"message", QJsonArray{message}}});
}

// The file list names at least one file: a folder's own entry ("-1" as its
// size) does not count, so an empty folder is refused as the site does.
bool holdsAFile(const QString &fileList)
{
    // Entries are parted by "<>" and their fields by "||". An empty list, or one of separators
    // alone, yields no entries and so counts as holding no file.
    const QStringList entries = fileList.split(QStringLiteral("<>"), Qt::SkipEmptyParts);
    for (const QString &entry : entries) {
        const QStringList fields = entry.split(QStringLiteral("||"));
        // For "photos||-1<>a.zip||120" the first entry is passed over and the second ends the
        // search with true. An entry with no second field does not count.
        if (fields.size() >= 2 && fields.at(1) != QLatin1String("-1"))
            return true;
    }
    return false;
}

} // namespace

STANDIN_ROUTES(tarvexSeller)
{
    // The handlers capture by value and run after this function has returned. The shared pointer
    // they copy keeps the one store alive, so a session opened at login is known to both upload
    // routes.
    const std::shared_ptr<StandinSiteStore> store = makeSiteStore(context.dataDir, QStringLiteral("tarvex"));
    const QString userId = context.userId;
    const QString password = context.password;
    const QString origin = context.origin;

    server.route("POST", "/www/SellerApi/user_login/", [=](const fakehttp::Request &request) {
        if (request.formValue(QStringLiteral("method")) != QLatin1String("login"))
            return failure(QStringLiteral("잘못된 요청입니다."));
        if (request.formValue(QStringLiteral("user_email")) != userId
            || request.formValue(QStringLiteral("user_pass")) != password)
            return failure(QStringLiteral("아이디 또는 비밀번호가 일치하지 않습니다."), "401");
        fakehttp::Reply reply = StandinSiteStore::json(
            {{"status", "200"}, {"nickname", QStringLiteral(" 데모  판매자 ")}, {"cash_base", "100"}});
        reply.header("Set-Cookie", SessionCookie + '=' + store->openSession() + "; Path=/; HttpOnly");
        return reply;
    });

    server.route("POST", "/www/SellerUpload/upload_action", [=](const fakehttp::Request &request) {
        if (!store->signedIn(request, SessionCookie))
            return failure(QStringLiteral("로그인이 필요합니다."), "403");
        const fakehttp::FieldList fields = request.formFields();
        if (request.formValue(QStringLiteral("uploadTitle")).trimmed().isEmpty())
            return failure(QStringLiteral("제목을 입력해 주세요."));
        if (!holdsAFile(request.formValue(QStringLiteral("nfile_files"))))
            return failure(QStringLiteral("업로드할 파일이 없습니다."));

        // Kept as an array of pairs, not as an object, so repeated names survive: tag=a and tag=b
        // become [["tag","a"],["tag","b"]].
        QJsonArray form;
        for (const auto &field : fields)
            form.append(QJsonArray{field.first, field.second});
        const int board = store->recordRegistration({{"form", form}});
        // The pass value is a one-time upload ticket, never the seller's password.
        return StandinSiteStore::json({{"status", "200"},
                                       {"userid", userId},
                                       {"userpw", QUuid::createUuid().toString(QUuid::Id128)},
                                       {"cate1", request.formValue(QStringLiteral("cateMain"))},
                                       {"bbs_idx", QString::number(board)}});
    });

    server.route("POST", "/html/upload/file_uploader_html5_seller.php", [=](const fakehttp::Request &request) {
        if (!store->signedIn(request, SessionCookie))
            return failure(QStringLiteral("로그인이 필요합니다."), "403");
        const QString name = QString::fromUtf8(request.header("file-name"));
        // The sizes are compared as text, so a body of 2048 bytes needs a header of exactly
        // "2048"; "02048" is refused.
        if (name.isEmpty() || request.body.isEmpty()
            || request.header("file-size") != QByteArray::number(request.body.size()))
            return failure(QStringLiteral("이미지 파일이 올바르지 않습니다."));
        const QString stored = store->storeImage(name, request.body);
        if (stored.isEmpty())
            return failure(QStringLiteral("이미지를 저장하지 못했습니다."), "500");
        // The reply repeats the sender's file name, but the URL is built from the name that
        // storeImage returned, which is the one to fetch by.
        return StandinSiteStore::json(
            {{"status", "200"}, {"file_name", name}, {"image_url", origin + store->imagePath(stored)}});
    });

    // The image_url values handed out above depend on this registration.
    store->serveImages(server);
}
