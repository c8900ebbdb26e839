// Demonstration tool: shows one of the uploader's windows on its own, styled
// as in the uploader, so that it can be looked at and photographed
// (tools/screenshot-dialogs.sh).
//
// usage: dialogs-preview images|extract|upload
//   images   the image-attachment dialog with three sample pictures
//   extract  the frame-extraction busy dialog (its tool never ends)
//   upload   the content-registration page with two sample items

#include "ApplicationSetup.h"
#include "ExtractSnapshotDialog.h"
#include "ImageUploadDialog.h"
#include "ImplementationConfig.h"
#include "UploadView.h"
#include "kxControlFactory.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QDropEvent>
#include <QImage>
#include <QMimeData>
#include <QPainter>
#include <QTemporaryDir>
#include <cstdio>

namespace {

QString samplePicture(const QTemporaryDir &dir, int n, QColor colour)
{
    QImage image(344, 256, QImage::Format_RGB32);
    image.fill(colour);
    QPainter painter(&image);
    painter.setPen(Qt::white);
    QFont font = painter.font();
    font.setPixelSize(64);
    painter.setFont(font);
    painter.drawText(image.rect(), Qt::AlignCenter, QString::number(n));
    painter.end();
    const QString path = dir.filePath(QStringLiteral("장면 %1.png").arg(n));
    image.save(path);
    return path;
}

QString sampleFolder(const QTemporaryDir &dir, const QString &name)
{
    const QString folder = dir.filePath(name);
    QDir().mkpath(folder);
    for (const char *file : {"part1.mp4", "part2.mp4", "cover.jpg"}) {
        QFile f(folder + QLatin1Char('/') + QLatin1String(file));
        f.open(QIODevice::WriteOnly);
        f.write(QByteArray(150000, 'x'));
    }
    return folder;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    const QString page = app.arguments().value(1);
    QTemporaryDir samples;
    ImplementationConfig::instance().load(ImplementationConfig::defaultConfigPath());
    installEmbeddedFonts();
    app.setStyleSheet(buildApplicationStyleSheet());

    if (page == QLatin1String("images")) {
        ImageUploadDialog dialog;
        dialog.setSiteControl(kxControlFactory::instance()->tarvexControl());
        // As if the three pictures had been dropped on the dialog.
        QMimeData pictures;
        pictures.setUrls({QUrl::fromLocalFile(samplePicture(samples, 1, QColor(0x3D, 0x85, 0xB2))),
                          QUrl::fromLocalFile(samplePicture(samples, 2, QColor(0xF0, 0x89, 0x42))),
                          QUrl::fromLocalFile(samplePicture(samples, 3, QColor(0x3A, 0x8A, 0x56)))});
        QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &pictures, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&dialog, &enter);
        QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &pictures, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&dialog, &drop);
        dialog.setWindowTitle(QStringLiteral("Dialogs preview"));
        dialog.exec();
        return 0;
    }
    if (page == QLatin1String("extract")) {
        const QString tool = samples.filePath(QStringLiteral("never-ending-tool.sh"));
        QFile script(tool);
        script.open(QIODevice::WriteOnly);
        script.write("#!/bin/sh\nexec sleep 600\n");
        script.close();
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        ExtractSnapshotDialog::setToolProgram(tool);
        ExtractSnapshotDialog::setToolTimeoutMs(600000);
        auto content = QSharedPointer<CONTENT_DATA>::create();
        content->path = sampleFolder(samples, QStringLiteral("영상"));
        content->scanFiles();
        ExtractSnapshotDialog dialog(content, 3);
        dialog.setSiteControl(kxControlFactory::instance()->tarvexControl());
        dialog.setWindowTitle(QStringLiteral("Dialogs preview"));
        dialog.exec();
        return 0;
    }
    if (page == QLatin1String("upload")) {
        UploadView view;
        view.setWindowTitle(QStringLiteral("Dialogs preview"));
        // About the room the main window gives the page.
        view.resize(1480, 900);
        view.addContent(sampleFolder(samples, QStringLiteral("여름 휴가 영상 모음 2024")));
        view.addContent(sampleFolder(samples, QStringLiteral("겨울 산행 기록과 사진들")));
        view.show();
        return app.exec();
    }
    std::fprintf(stderr, "usage: dialogs-preview images|extract|upload\n");
    return 2;
}
