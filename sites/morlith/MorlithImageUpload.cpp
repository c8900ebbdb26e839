// Description images through the Morlith image service.
#include "kxMorlithControl.h"

#include "FormDataParts.h"
#include "HttpHelpers.h"
#include "ImplementationConfig.h"
#include "LocalCodePage.h"
#include "LogText.h"
#include "MorlithWireFormat.h"
#include "SharedSiteRules.h"

#include <QFile>
#include <QFileInfo>
#include <QHttpMultiPart>
#include <QtDebug>
#include <memory>

QString kxMorlithControl::uploadImage(const QString &imagePath)
{
    auto multipart = std::make_unique<QHttpMultiPart>(QHttpMultiPart::FormDataType);
    auto *file = new QFile(imagePath, multipart.get());
    if (!file->open(QIODevice::ReadOnly)) {
        qWarning().noquote() << "Morlith image upload: cannot read" << logtext::escaped(imagePath)
                             << file->errorString();
        return QString();
    }
    multipart->append(formDataTextPart(
        QStringLiteral("image_type"),
        codepage::toLocal8Bit(morlith::imageTypeForSuffix(QFileInfo(imagePath).suffix()))));
    multipart->append(formDataTextPart(QStringLiteral("act"), "ok"));
    // The site takes the whole path, with "\" as separator.
    multipart->append(formDataFilePart(QStringLiteral("AttachFile"), sitewire::backslashPath(imagePath),
                                       "application/octet-stream", file));

    // The reply owns the body from here on.
    const QString reply = httpPostMultipart(
        networkManager(), morlith::siteUrl(ImplementationConfig::MorlithImage, "/editor/insert_imageNew.php"),
        multipart.release(), QString(), true, QString());
    const QString element = morlith::imageElement(reply);
    if (element.isEmpty())
        qInfo().noquote() << QStringLiteral("Morlith 이미지 업로드 실패 MSG: ") + logtext::escaped(reply);
    return element;
}
