// The seller's posted items and the bump-up of one of them.
#include "kxMorlithControl.h"

#include "FormEncoding.h"
#include "HttpHelpers.h"
#include "ImplementationConfig.h"
#include "MorlithWireFormat.h"
#include "SiteReply.h"

#include <QJsonArray>
#include <QUrlQuery>
#include <QtDebug>

namespace {

// Listing and bump-up post to this one address; the form's "type" field ("list" or "up") tells the
// site which of the two is wanted.
QUrl listUrl()
{
    return morlith::siteUrl(ImplementationConfig::MorlithList, "/module/tab8_1.php");
}

} // namespace

bool kxMorlithControl::supportsBumpUp()
{
    return true;
}

// The sub category is not sent: the site's list takes only the main one.
bool kxMorlithControl::listContents(const QString &mainCate, const QString &, const QString &search,
                                    int limit, ContentListCallback callback)
{
    QUrlQuery form;
    form.addQueryItem(QStringLiteral("type"), QStringLiteral("list"));
    form.addQueryItem(QStringLiteral("tab2"), QStringLiteral("1"));
    form.addQueryItem(QStringLiteral("tab"), QStringLiteral("8"));
    addRawFormValue(form, QStringLiteral("search"), search);
    form.addQueryItem(QStringLiteral("orderby_type"), QStringLiteral("desc"));
    form.addQueryItem(QStringLiteral("orderby"), QStringLiteral("pos"));
    form.addQueryItem(QStringLiteral("limit"), QString::number(limit));
    form.addQueryItem(QStringLiteral("cate2"), QString());
    addRawFormValue(form, QStringLiteral("cate1"), mainCate);
    form.addQueryItem(QStringLiteral("block_list"), QString());

    const QJsonObject reply = sitewire::parseReply(httpPostForm(networkManager(), listUrl(), form));
    const QJsonArray items = reply.value(QStringLiteral("list")).toArray();
    if (reply.isEmpty()) {
        qWarning().noquote() << "Morlith content list:" << unreadableReplyMessage();
        return false;
    }
    if (items.isEmpty())
        return false;
    for (const QJsonValue &value : items) {
        const QJsonObject item = value.toObject();
        if (callback)
            callback(sitewire::stringField(item, QStringLiteral("idx")),
                     morlith::itemState(sitewire::stringField(item, QStringLiteral("state"))),
                     sitewire::stringField(item, QStringLiteral("title")),
                     sitewire::stringField(item, QStringLiteral("code_cate2")),
                     morlith::decimalField(item, QStringLiteral("d_cnt")),
                     morlith::decimalField(item, QStringLiteral("expiredate")));
    }
    return true;
}

// Bumps up the one item with this idx. On false, message holds either the general text for an
// unreadable reply or the site's own words.
bool kxMorlithControl::bumpUp(const QString &idx, QString &message)
{
    QUrlQuery form;
    form.addQueryItem(QStringLiteral("type"), QStringLiteral("up"));
    form.addQueryItem(QStringLiteral("cate1"), QString());
    form.addQueryItem(QStringLiteral("cate2"), QString());
    form.addQueryItem(QStringLiteral("limit"), QStringLiteral("7"));
    form.addQueryItem(QStringLiteral("orderby"), QStringLiteral("pos"));
    form.addQueryItem(QStringLiteral("orderby_type"), QStringLiteral("desc"));
    addRawFormValue(form, QStringLiteral("idx[]"), idx);

    const QString reply = httpPostFormLocal8Bit(networkManager(), listUrl(), form);
    // An error page is no answer of the site, whatever words it holds.
    if (morlith::isUnreadableTextReply(reply)) {
        message = unreadableReplyMessage();
        return false;
    }
    // This reply is plain text, not JSON: "true" in any case and at any place in it counts as
    // success. Any other text becomes the message unchanged.
    if (reply.contains(QLatin1String("true"), Qt::CaseInsensitive)) {
        message = QStringLiteral("처리 완료");
        return true;
    }
    message = reply;
    return false;
}
