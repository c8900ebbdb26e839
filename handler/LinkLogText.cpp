#include "LinkLogText.h"


namespace linklog {
namespace {
bool isPasswordKey(const QString &decodedKey)
{
    return decodedKey.compare(QLatin1String("userpw"), Qt::CaseInsensitive) == 0;
}
} // namespace

QString maskedQueryText(const QUrlQuery &query)
{
    // Both lists hold the same items in the same order; the decoded one
    // tells which key an item has, whatever the link's encoding of it. The
    // items are put back encoded, so that a "&" or "=" inside a key or value
    // stays inside it in the text.
    const auto decoded = query.queryItems(QUrl::FullyDecoded);
    auto items = query.queryItems(QUrl::FullyEncoded);
    for (int i = 0; i < items.size() && i < decoded.size(); ++i) {
        if (isPasswordKey(decoded.at(i).first))
            items[i].second = QString::fromLatin1(Mask);
    }
    QUrlQuery masked;
    masked.setQueryItems(items);
    return masked.toString(QUrl::PrettyDecoded);
}

QString maskedLink(const QUrl &link)
{
    QUrl shown = link;
    if (link.hasQuery())
        shown.setQuery(maskedQueryText(QUrlQuery(link)));
    if (!link.password().isEmpty())
        shown.setPassword(QString::fromLatin1(Mask));
    if (shown.isValid())
        return shown.toString();
    // Qt does not put an invalid link back together (and its error text
    // quotes the query whole): show the parts as they parsed.
    QString text = link.path();
    if (link.hasQuery())
        text += QLatin1Char('?') + maskedQueryText(QUrlQuery(link));
    if (link.hasFragment())
        text += QLatin1Char('#') + link.fragment();
    return text;
}

} // namespace linklog
