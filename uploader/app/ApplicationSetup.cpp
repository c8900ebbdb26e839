/*
 * Prepares process-wide Qt state for the uploader through independent functions that keep no state
 * of their own. The style sheet is only built and returned, and the translator is only loaded, so
 * applying the one and installing the other is left to the caller. The web profile and font
 * functions change Qt's shared objects directly, and the font function needs an existing
 * application object.
 */
#include "ApplicationSetup.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QLibraryInfo>
#include <QStandardPaths>
#include <QTranslator>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QtDebug>

bool appendStyleSheetFile(QString &sheet, const QString &path)
{
    // The line break goes in first, so that a file without a final newline cannot run into the
    // next one.
    sheet.append(QLatin1Char('\n'));
    QFile file(path);
    if (file.open(QIODevice::ReadOnly))
        sheet.append(QString::fromUtf8(file.readAll()));
    else
        qWarning() << "style sheet missing:" << path;
    return true;
}

QStringList applicationStyleSheetFiles()
{
    // The order matters: of two equally specific rules in the joined sheet, the later one wins.
    return {
        QStringLiteral(":/qss/stylesheet/mainwindow.qss"),
        QStringLiteral(":/qss/stylesheet/sitelogindialog.qss"),
        QStringLiteral(":/qss/stylesheet/sidemene.qss"),
        QStringLiteral(":/qss/stylesheet/defaultsetupview.qss"),
        QStringLiteral(":/qss/stylesheet/titlecolorpicker.qss"),
        QStringLiteral(":/qss/stylesheet/uploadview.qss"),
        QStringLiteral(":/qss/stylesheet/alert.qss"),
        QStringLiteral(":/qss/stylesheet/postersearchdialog.qss"),
        QStringLiteral(":/qss/stylesheet/imageuploaddialog.qss"),
    };
}

QString buildApplicationStyleSheet()
{
    QString sheet;
    for (const QString &file : applicationStyleSheetFiles())
        appendStyleSheetFile(sheet, file);
    return sheet;
}

QString configureWebEngineProfile()
{
    // The default profile is shared by the pages created without a profile of their own, so these
    // settings reach them all.
    QWebEngineProfile *profile = QWebEngineProfile::defaultProfile();
    profile->setHttpCacheType(QWebEngineProfile::DiskHttpCache);
    // Qt derives the cache location from the organization and application names, so those must be
    // set before this call.
    profile->setCachePath(QStandardPaths::writableLocation(QStandardPaths::CacheLocation)
                          + QStringLiteral("/webcache"));
    qDebug().noquote() << QStringLiteral("WebEngine 캐시 디렉터리 : ") + profile->cachePath();
    // Cookies with an expiry date are kept on disk, while session cookies stay in memory.
    profile->setPersistentCookiesPolicy(QWebEngineProfile::AllowPersistentCookies);
    QWebEngineSettings *settings = profile->settings();
    settings->setAttribute(QWebEngineSettings::LocalStorageEnabled, true);
    settings->setAttribute(QWebEngineSettings::Accelerated2dCanvasEnabled, true);
    settings->setAttribute(QWebEngineSettings::WebGLEnabled, true);
    settings->setAttribute(QWebEngineSettings::ScreenCaptureEnabled, false);
    settings->setAttribute(QWebEngineSettings::XSSAuditingEnabled, false);
    return profile->cachePath();
}

bool loadKoreanTranslation(QTranslator &translator)
{
    const QStringList candidates = {
        QStringLiteral("translations/qt_ko.qm"),
        QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("translations/qt_ko.qm")),
    };
    for (const QString &file : candidates)
        if (translator.load(file))
            return true;
    // Here the name has no suffix, because QTranslator tries ".qm" itself. The translator must
    // outlive its use once the caller installs it.
    return translator.load(QStringLiteral("qt_ko"), QLibraryInfo::location(QLibraryInfo::TranslationsPath));
}

void installEmbeddedFonts()
{
    // A font that cannot be loaded is skipped without notice, as the returned id is not checked.
    for (const char *font : {":/fonts/fonts/NotoSansCJKkr-Medium-web.ttf",
                             ":/fonts/fonts/NotoSansCJKkr-Regular-web.ttf",
                             ":/fonts/fonts/NotoSansCJKkr-Bold-web.ttf"})
        QFontDatabase::addApplicationFont(QString::fromLatin1(font));
    // This is a copy, so the changed hinting takes effect only when it is set again below. The
    // font family stays as it was.
    QFont font = QApplication::font();
    font.setHintingPreference(QFont::PreferFullHinting);
    QApplication::setFont(font);
}
