// The Morlith site at one address for its site, list and image hosts: login
// with the demo account, the item checks, registration of content items
// (each becomes a listed item of the seller), the content list, bump-up and
// image uploads. Registrations and images are kept under
// <data-dir>/morlith.
#include "StandinRoutes.h"
#include "StandinSiteStore.h"

#include "LocalCodePage.h"

#include <QImage>
#include <QJsonArray>
#include <QList>
#include <QMutex>
#include <QMutexLocker>
#include <QUuid>
#include <algorithm>

namespace {

// Login sets this cookie and the session checks look it up, so both must use the same name.
const QByteArray SessionCookie = "morlith_session";

// One registered item as the content list shows it. Items live in memory only: after a restart the
// list is empty, although registrations.jsonl still holds the earlier records.
struct ListedItem {
    QString idx;
    QString state;
    QString title;
    QString mainCode;
    QString subCode;
    int position = 0; // the list's order, highest first
};

// Shared by the site's handlers through one shared_ptr. The mutex guards items and nextPosition;
// the store does its own locking, so it can be called without holding this one.
struct MorlithState {
    std::shared_ptr<StandinSiteStore> store;
    QMutex mutex;
    QList<ListedItem> items;
    // Taken by new items and by bumps alike, and only ever raised, so no two items share a
    // position.
    int nextPosition = 1;
};

// Converts the text to the local code page to go with the euc-kr default type. JSON replies do not
// pass through here and stay UTF-8.
fakehttp::Reply localText(const QString &text, const QByteArray &type = "text/plain; charset=euc-kr")
{
    return fakehttp::Reply::text(codepage::toLocal8Bit(text), 200, type);
}

// A filled "error" marks the refusal; a successful registration sends the same key with an empty
// value.
fakehttp::Reply refused(const QString &message)
{
    return StandinSiteStore::json({{"error", "error"}, {"msg", message}});
}

// Counts repeated form fields. With prefix set it matches indexed names, so "file_ext[" counts
// both "file_ext[0]" and "file_ext[1]".
int countOf(const fakehttp::FieldList &fields, const QString &name, bool prefix = false)
{
    return int(std::count_if(fields.cbegin(), fields.cend(), [&](const QPair<QString, QString> &field) {
        return prefix ? field.first.startsWith(name) : field.first == name;
    }));
}

// Checks the form first and records it only when all checks pass, so a refused request uses up no
// item number and leaves no log line. The caller has already checked the session.
fakehttp::Reply registration(MorlithState &state, const fakehttp::Request &request, const StandinContext &context)
{
    const fakehttp::FieldList fields = request.formFields();
    const QString title = request.formValue(QStringLiteral("title"));
    if (request.formValue(QStringLiteral("pg_mode")) != QLatin1String("write"))
        return refused(QStringLiteral("잘못된 요청입니다."));
    if (title.trimmed().isEmpty())
        return refused(QStringLiteral("제목을 입력해 주세요."));
    const int files = countOf(fields, QStringLiteral("rqdv_upload_list"));
    if (files == 0)
        return refused(QStringLiteral("업로드할 파일이 없습니다."));
    // Each file needs its own extension field: two files with one "file_ext[" entry are refused.
    if (countOf(fields, QStringLiteral("file_ext["), true) != files)
        return refused(QStringLiteral("파일 정보가 맞지 않습니다."));

    // Pairs in an array, not an object: field names such as "rqdv_upload_list" repeat, and an
    // object would keep only one value for each name.
    QJsonArray form;
    for (const auto &field : fields)
        form.append(QJsonArray{field.first, field.second});
    // Recorded before this state's lock is taken, so the two mutexes are never held together here.
    const int item = state.store->recordRegistration({{"form", form}});
    {
        QMutexLocker lock(&state.mutex);
        const bool promptly = request.formValue(QStringLiteral("promptly")) == QLatin1String("on");
        // The values follow the order of ListedItem's fields. B_code becomes the mainCode that the
        // list filters by "cate1", and M_code the subCode that it returns as "code_cate2".
        state.items.append({QString::number(item), promptly ? QStringLiteral("게시중") : QStringLiteral("등록중"),
                            title, request.formValue(QStringLiteral("B_code")),
                            request.formValue(QStringLiteral("M_code")), state.nextPosition++});
    }
    // File numbers derive from the item number: item 1000 with three files gives 10000, 10001 and
    // 10002.
    QJsonArray indexes;
    for (int i = 0; i < files; ++i)
        indexes.append(item * 10 + i);
    return StandinSiteStore::json({{"error", ""},
                                   {"file_idx", indexes},
                                   {"userid", context.userId},
                                   {"enc_key", QUuid::createUuid().toString(QUuid::Id128)}});
}

// Filters the items, sorts the matches newest or last bumped first, then cuts them to the limit,
// so the limit keeps the top of the list.
fakehttp::Reply contentList(MorlithState &state, const fakehttp::Request &request)
{
    const QString mainCode = request.formValue(QStringLiteral("cate1"));
    const QString search = request.formValue(QStringLiteral("search"));
    // A missing or non-numeric limit becomes 0, which gives an empty list.
    const int limit = request.formValue(QStringLiteral("limit")).toInt();
    QList<ListedItem> found;
    {
        // Matches are copied under the lock, so sorting and building the reply work on a private
        // list while other requests may change the items.
        QMutexLocker lock(&state.mutex);
        for (const ListedItem &item : state.items) {
            // An empty category matches every item, and so does an empty search text, since each
            // title contains the empty string.
            if ((mainCode.isEmpty() || item.mainCode == mainCode) && item.title.contains(search))
                found.append(item);
        }
    }
    std::sort(found.begin(), found.end(),
              [](const ListedItem &a, const ListedItem &b) { return a.position > b.position; });
    QJsonArray list;
    // The clamp matters for negative limits: mid() takes a length of -1 as "to the end" and would
    // return everything.
    for (const ListedItem &item : found.mid(0, qMax(0, limit))) {
        list.append(QJsonObject{{"idx", item.idx},
                                {"state", item.state},
                                {"title", item.title},
                                {"code_cate2", item.subCode},
                                {"d_cnt", "0"},
                                {"expiredate", "30"}});
    }
    return StandinSiteStore::json({{"list", list}});
}

// Moves an item to the top by giving it the next free position. With positions 1, 2 and 3, bumping
// the first makes it 4, and the list then runs 4, 3, 2. The reply is the bare text "true" or a
// message, not JSON.
fakehttp::Reply bumpUp(MorlithState &state, const fakehttp::Request &request)
{
    const QString idx = request.formValue(QStringLiteral("idx[]"));
    QMutexLocker lock(&state.mutex);
    // Iterates by reference, since the new position must land in the stored item and not in a
    // copy.
    for (ListedItem &item : state.items) {
        if (item.idx == idx) {
            item.position = state.nextPosition++;
            return localText(QStringLiteral("true"));
        }
    }
    return localText(QStringLiteral("해당 게시물이 없습니다."));
}

// The editor-image service takes uploads from the site control and from the
// capture library, which sends no cookie and reads every reply as chunked:
// the reply is plain "<address>^<name>^<w>x<h>x<w>x<h>", chunked.
fakehttp::Reply imageReply(const QString &text)
{
    fakehttp::Reply reply = localText(text);
    reply.chunked = true;
    return reply;
}

// Takes the first "AttachFile" part that has a file name and ignores the others. Whatever goes
// wrong, the caller gets the same failure text.
fakehttp::Reply imageUpload(MorlithState &state, const fakehttp::Request &request, const StandinContext &context)
{
    const fakehttp::Reply failed = imageReply(QStringLiteral("이미지 업로드 실패"));
    if (request.formValue(QStringLiteral("act")) != QLatin1String("ok"))
        return failed;
    for (const fakehttp::MultipartPart &part : request.multipartParts()) {
        if (part.name != "AttachFile" || !part.hasFileName)
            continue;
        // Decoding the data rejects an upload that is not a readable picture, before anything is
        // stored, and supplies the dimensions for the reply.
        const QImage picture = QImage::fromData(part.body);
        if (picture.isNull())
            return failed;
        // The site control sends the whole path with "\" as separator, the
        // capture library the path as it is.
        const QString path = QString::fromUtf8(part.fileName);
        // Cuts after the last separator of either kind: "C:\pics\a.png" gives "a.png". Without a
        // separator both searches return -1, so the cut starts at 0 and keeps the whole name.
        const QString name = path.mid(qMax(path.lastIndexOf(QLatin1Char('\\')), path.lastIndexOf(QLatin1Char('/'))) + 1);
        const QString stored = state.store->storeImage(name, part.body);
        if (stored.isEmpty())
            return failed;
        const QString size = QStringLiteral("%1x%2").arg(picture.width()).arg(picture.height());
        // The size is used twice, so a 640 by 480 picture ends in "640x480x640x480". The name is
        // the uploader's own, while the address carries the stored one. One arg() call fills all
        // places together, so a "%3" inside a file name stays as it is.
        return imageReply(QStringLiteral("%1^%2^%3x%3")
                              .arg(context.origin + state.store->imagePath(stored), name, size));
    }
    return failed;
}

} // namespace

STANDIN_ROUTES(morlithSite)
{
    auto state = std::make_shared<MorlithState>();
    state->store = makeSiteStore(context.dataDir, QStringLiteral("morlith"));
    state->store->serveImages(server);
    // Handlers capture this copy by value, as they run long after this function has returned.
    const StandinContext site = context;

    server.route("POST", "/module/member.php", [=](const fakehttp::Request &request) {
        // A missing field reads as a mismatch. The session is opened only past this test, so a
        // failed login leaves none behind.
        if (request.formValue(QStringLiteral("type")) != QLatin1String("login")
            || request.formValue(QStringLiteral("userid")) != site.userId
            || request.formValue(QStringLiteral("userpw")) != site.password)
            return StandinSiteStore::json({{"code", "0"}, {"msg", QStringLiteral("아이디 또는 비밀번호가 일치하지 않습니다.")}});
        fakehttp::Reply reply =
            StandinSiteStore::json({{"code", "1"}, {"nickname", QStringLiteral(" 데모  판매자 ")}});
        reply.header("Set-Cookie", SessionCookie + '=' + state->store->openSession() + "; Path=/; HttpOnly");
        return reply;
    });

    // The demo seller may use both title options.
    server.route("POST", "/module/item_check.php", [=](const fakehttp::Request &request) {
        const QString item = request.formValue(QStringLiteral("item"));
        // An unknown option gets "false" even with a valid session, and a known one gets it
        // without a session.
        const bool known = item == QLatin1String("bold") || item == QLatin1String("color");
        return fakehttp::Reply::text(known && state->store->signedIn(request, SessionCookie) ? "true" : "false");
    });

    server.route("POST", "/module/contents_write.php", [=](const fakehttp::Request &request) {
        if (!state->store->signedIn(request, SessionCookie))
            return refused(QStringLiteral("로그인이 필요합니다."));
        return registration(*state, request, site);
    });

    server.route("POST", "/module/tab8_1.php", [=](const fakehttp::Request &request) {
        const QString type = request.formValue(QStringLiteral("type"));
        // The refusal takes the form its caller reads: plain text for a bump, and for other types
        // a JSON list with nothing in it.
        if (!state->store->signedIn(request, SessionCookie))
            return type == QLatin1String("up") ? localText(QStringLiteral("로그인이 필요합니다."))
                                               : StandinSiteStore::json({{"list", QJsonArray()}});
        if (type == QLatin1String("list"))
            return contentList(*state, request);
        if (type == QLatin1String("up"))
            return bumpUp(*state, request);
        return localText(QStringLiteral("잘못된 요청입니다."));
    });

    // No session check here, unlike writing and listing: the capture library sends no cookie and
    // would be turned away.
    server.route("POST", "/editor/insert_imageNew.php", [=](const fakehttp::Request &request) {
        return imageUpload(*state, request, site);
    });
}
