// The web service that the Quenby and Zandora sites share, at one address
// for both: login with the demo account (Zandora's id is "demo@zd"),
// registration of content items and image uploads. The login form tells the
// sites apart (only Zandora sends "site_set"), and later requests by the
// session cookie that the login left. Registrations and images are kept
// under <data-dir>/quenby and <data-dir>/zandora.
#include "StandinRoutes.h"
#include "StandinSiteStore.h"

#include <QJsonArray>
#include <QUuid>

namespace {

const QByteArray ApiPath = "/api/doc/api.php";
const QString ZandoraSiteCode = QStringLiteral("zd");

struct DocApiSite {
    QByteArray cookie;         // session cookie name
    bool imageNeedsUserId;     // Quenby sends the login id with each image
    std::shared_ptr<StandinSiteStore> store;
};

// Failures carry their message as an array, as the sites send it.
fakehttp::Reply failure(const QString &message, const char *status = "400")
{
    return StandinSiteStore::json({{"status", QString::fromLatin1(status)}, {"message", QJsonArray{message}}});
}

fakehttp::Reply login(const DocApiSite &site, const fakehttp::Request &request, const StandinContext &context)
{
    const bool accepted = request.formValue(QStringLiteral("m_id")) == context.userId
                          && request.formValue(QStringLiteral("m_pwd")) == context.password;
    if (!accepted)
        return failure(QStringLiteral("아이디 또는 비밀번호가 일치하지 않습니다."), "401");
    fakehttp::Reply reply =
        StandinSiteStore::json({{"status", "200"}, {"nickname", QStringLiteral(" 데모  판매자 ")}});
    reply.header("Set-Cookie", site.cookie + '=' + site.store->openSession() + "; Path=/; HttpOnly");
    return reply;
}

fakehttp::Reply registration(const DocApiSite &site, const fakehttp::Request &request,
                             const StandinContext &context)
{
    if (request.formValue(QStringLiteral("title")).trimmed().isEmpty())
        return failure(QStringLiteral("제목을 입력해 주세요."));
    if (request.formValue(QStringLiteral("nfile_files")).isEmpty())
        return failure(QStringLiteral("업로드할 파일이 없습니다."));
    QJsonArray form;
    for (const auto &field : request.formFields())
        form.append(QJsonArray{field.first, field.second});
    const int item = site.store->recordRegistration({{"form", form}});
    // The pass value is a one-time upload ticket, never the seller's password.
    return StandinSiteStore::json({{"status", "200"},
                                   {"userid", context.userId},
                                   {"userpw", QUuid::createUuid().toString(QUuid::Id128)},
                                   {"bbs_idx", QString::number(item)}});
}

fakehttp::Reply imageUpload(const DocApiSite &site, const fakehttp::Request &request,
                            const StandinContext &context)
{
    if (site.imageNeedsUserId && request.formValue(QStringLiteral("userid")) != context.userId)
        return failure(QStringLiteral("회원 정보가 없습니다."), "403");
    for (const fakehttp::MultipartPart &part : request.multipartParts()) {
        if (part.name != "up_file" || !part.hasFileName)
            continue;
        if (part.body.isEmpty())
            break;
        const QString stored = site.store->storeImage(QString::fromUtf8(part.fileName), part.body);
        if (stored.isEmpty())
            return failure(QStringLiteral("이미지를 저장하지 못했습니다."), "500");
        // Without its scheme, as the site gives it.
        const QString origin = context.origin.mid(context.origin.indexOf(QLatin1String("//")));
        return StandinSiteStore::json({{"status", "200"}, {"image_url", origin + site.store->imagePath(stored)}});
    }
    return failure(QStringLiteral("이미지 파일이 올바르지 않습니다."));
}

} // namespace

STANDIN_ROUTES(docApiSites)
{
    const DocApiSite quenby{"quenby_session", true,
                            makeSiteStore(context.dataDir, QStringLiteral("quenby"))};
    const DocApiSite zandora{"zandora_session", false,
                             makeSiteStore(context.dataDir, QStringLiteral("zandora"))};
    quenby.store->serveImages(server);
    zandora.store->serveImages(server);

    server.route("POST", ApiPath, [=](const fakehttp::Request &request) {
        const QString method = request.formValue(QStringLiteral("method"));
        if (method == QLatin1String("login")) {
            bool isZandora = false;
            for (const auto &field : request.formFields())
                isZandora = isZandora || field.first == QLatin1String("site_set");
            if (isZandora && request.formValue(QStringLiteral("site_set")) != ZandoraSiteCode)
                return failure(QStringLiteral("사이트 코드가 올바르지 않습니다."), "401");
            return login(isZandora ? zandora : quenby, request, context);
        }
        const DocApiSite *site = quenby.store->signedIn(request, quenby.cookie)     ? &quenby
                                 : zandora.store->signedIn(request, zandora.cookie) ? &zandora
                                                                                    : nullptr;
        if (!site)
            return failure(QStringLiteral("로그인이 필요합니다."), "403");
        if (method == QLatin1String("contentsUpload"))
            return registration(*site, request, context);
        if (method == QLatin1String("imageUpload"))
            return imageUpload(*site, request, context);
        return failure(QStringLiteral("잘못된 요청입니다."));
    });
}
