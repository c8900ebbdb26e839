#include "MorlithWireFormat.h"

#include "ContentData.h"
#include "FormEncoding.h"
#include "HttpHelpers.h"
#include "ImplementationConfig.h"
#include "SharedSiteRules.h"
#include "SiteReply.h"

#include <QJsonValue>
#include <QTextDocument>
#include <cmath>

namespace morlith {
namespace {

// Percent-encoded from the UTF-8 text, for the fields that the site decodes
// itself.
QString preEncoded(const QString &text)
{
    // A title "a&b" becomes "a%26b", so characters with a meaning in a form cannot split the
    // field.
    return QString::fromLatin1(QUrl::toPercentEncoding(text));
}

// A size in pixels: digits only, as a number without leading zeros; empty
// for anything else.
QString pixelCount(const QString &text)
{
    const QString trimmed = text.trimmed();
    // The digits are checked one by one because toUInt() alone would also take a sign, as in "+5".
    // Empty text passes this loop and is refused by toUInt(), as is a number too large for a uint:
    // "0640" gives "640", "12px" gives nothing.
    for (const QChar c : trimmed) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return QString();
    }
    bool ok = false;
    const uint value = trimmed.toUInt(&ok);
    return ok ? QString::number(value) : QString();
}

} // namespace

QUrl siteUrl(const char *hostKey, const char *path)
{
    return ImplementationConfig::instance().url(QString::fromLatin1(hostKey), QString::fromLatin1(path));
}

QString unityForSiteLetter(const QString &letter)
{
    static const char Letters[] = "jwbtofhzvnmc";
    for (const char *c = Letters; *c; ++c) {
        // The whole text is compared with each single letter, so an empty text or "wb" matches
        // none.
        if (letter.compare(QString(QLatin1Char(*c)), Qt::CaseInsensitive) == 0)
            return QLatin1Char('@') + QString(QLatin1Char(*c)).toUpper();
    }
    return QString();
}

QString normalizedKeywords(const QString &keywords)
{
    QString text = keywords;
    text.replace(QLatin1Char(' '), QLatin1Char(','));
    // Each pass about halves a run of commas: eight become four, two, then one. A run of up to
    // eight therefore ends as a single comma. As blanks are commas by now, simplified() only finds
    // other white space, such as tabs and line breaks.
    for (int pass = 0; pass < 3; ++pass)
        text.replace(QLatin1String(",,"), QLatin1String(","));
    return text.simplified();
}

QString fileEntryFor(const QString &rootPath, const QFileInfo &file)
{
    const QString path = file.absoluteFilePath();
    return sitewire::fileEntry(rootPath, file.size(), path, sitewire::sampleFingerprint(path));
}

QUrlQuery registrationForm(const CONTENT_DATA &content, const RegistrationParts &parts)
{
    QUrlQuery form;
    const auto fixed = [&form](const QString &name, const char *value) {
        form.addQueryItem(name, QString::fromLatin1(value));
    };
    const auto text = [&form](const QString &name, const QString &value) {
        addRawFormValue(form, name, value);
    };
    const auto encoded = [&form](const QString &name, const QString &value) {
        form.addQueryItem(name, preEncoded(value));
    };
    // Immediate posting is asked for by the presence of this field; a deferred item leaves it out
    // instead of sending another value.
    if (!content.deferPosting)
        fixed(QStringLiteral("promptly"), "on");
    fixed(QStringLiteral("pg_mode"), "write");
    text(QStringLiteral("rel_keyword"), content.keywords);
    if (content.hasPoster) {
        encoded(QStringLiteral("rel_poster"), content.posterUrl);
        text(QStringLiteral("relate_idx"), content.relateIdx);
    }
    fixed(QStringLiteral("reqbbs"), "");
    text(QStringLiteral("B_code"), content.mainCateCode);
    text(QStringLiteral("M_code"), content.subCateCode);
    encoded(QStringLiteral("title"), content.title);
    // A main category whose name contains this word marks the item as adult even when the item's
    // own flag is off.
    if (content.mainCateName.contains(QStringLiteral("성인")) || content.adult)
        fixed(QStringLiteral("adult_chk"), "Y");
    // Both option fields are sent in every form; an option that was not granted goes out empty.
    fixed(QStringLiteral("item_bold"), parts.boldGranted ? "bold" : "");
    text(QStringLiteral("item_color"), parts.colorGranted ? content.titleColor : QString());
    text(QStringLiteral("contents"), content.body);
    // The site's field numbers start at 1, so the entry at position 0 goes out as "file_ext[1]".
    for (int i = 0; i < parts.fileExtensions.size(); ++i)
        text(QStringLiteral("file_ext[%1]").arg(i + 1), parts.fileExtensions.at(i));
    // The list travels twice: as one repeated field per entry, then as a single field with all
    // entries joined. Entries A and B give A, B and "A<>B", each percent-encoded as a whole.
    for (const QString &entry : parts.uploadList)
        encoded(QStringLiteral("rqdv_upload_list"), entry);
    encoded(QStringLiteral("rqdv_files"), parts.uploadList.join(QStringLiteral("<>")));
    return form;
}

int itemState(const QString &stateText)
{
    // The stopped states must be tested first: "게시중지" also contains "게시중" and would otherwise be
    // reported as posted (2) instead of stopped (3).
    if (stateText.contains(QStringLiteral("게시중지")) || stateText.contains(QStringLiteral("중지")))
        return 3;
    if (stateText.contains(QStringLiteral("게시중")))
        return 2;
    if (stateText.contains(QStringLiteral("등록중")) || stateText.contains(QStringLiteral("심사중"))
        || stateText.contains(QStringLiteral("게시요청")))
        return 1;
    return 0;
}

int decimalField(const QJsonObject &item, const QString &key)
{
    return sitewire::stringField(item, key).toInt();
}

QString fileIndexText(const QJsonValue &value)
{
    // The default 0.5 is no whole number, so a value that is not a number fails the test below as
    // well. The limit 9.0e15 lies just under 2^53, up to which a double holds every whole number
    // exactly, and keeps the cast to qint64 in range. So 3.0 gives "3", while 2.5 or a JSON string
    // gives "0".
    const double number = value.toDouble(0.5);
    if (!value.isDouble() || std::floor(number) != number || std::fabs(number) > 9.0e15)
        return QStringLiteral("0");
    return QString::number(qint64(number));
}

QString imageTypeForSuffix(const QString &suffix)
{
    const QString lower = suffix.toLower();
    if (lower == QLatin1String("jpg") || lower == QLatin1String("jpeg"))
        return QStringLiteral("images/jpg");
    if (lower == QLatin1String("png"))
        return QStringLiteral("images/png");
    if (lower == QLatin1String("gif"))
        return QStringLiteral("images/gif");
    return QString();
}

QString imageElement(const QString &replyText)
{
    // Loading the reply as HTML strips its tags and decodes its entities, so the split below sees
    // the bare text whether the site sent markup or not.
    QTextDocument document;
    document.setHtml(replyText);
    const QString plain = document.toPlainText().simplified().remove(QStringLiteral("||"));

    const QStringList parts = plain.split(QLatin1Char('^'));
    if (parts.size() < 3)
        return QString();
    // For "address^name^5x5x640x480" the third part splits into 5, 5, 640 and 480; the last two
    // are the width and height used.
    const QStringList pieces = parts.at(2).split(QLatin1Char('x'));
    if (pieces.size() < 4)
        return QString();
    const QString width = pixelCount(pieces.at(2));
    const QString height = pixelCount(pieces.at(3));
    const QString address = parts.at(0);
    const QUrl url(address);
    const QString scheme = url.scheme().toLower();
    if (width.isEmpty() || height.isEmpty() || !url.isValid() || url.host().isEmpty()
        || (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        return QString();
    // Width and height are pure digits by now and need no escaping. The address is escaped so that
    // a quote in it cannot end the src attribute, and it is appended after arg(), so percent
    // sequences in it are not taken for place markers.
    return QStringLiteral("<img width=\"%1\" height=\"%2\" src=\"").arg(width, height)
           + address.toHtmlEscaped() + QStringLiteral("\">");
}

bool isUnreadableTextReply(const QString &replyText)
{
    const QString trimmed = replyText.trimmed();
    return trimmed.isEmpty() || trimmed.startsWith(QLatin1Char('<'));
}

} // namespace morlith
