// Build tool: renders one of the uploader's SVG drawings into the PNG or ICO
// file that the windows load. Fonts given with --font are loaded first, so
// drawn texts use the uploader's own embedded fonts.
//
// usage: SvgRasterizer [--font FILE]... INPUT.svg OUTPUT.(png|ico)

#include <QFontDatabase>
#include <QGuiApplication>
#include <QImage>
#include <QImageWriter>
#include <QPainter>
#include <QSaveFile>
#include <QSvgRenderer>
#include <cstdio>

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QStringList arguments = app.arguments().mid(1);
    while (arguments.size() >= 2 && arguments.first() == QLatin1String("--font")) {
        if (QFontDatabase::addApplicationFont(arguments.at(1)) < 0) {
            std::fprintf(stderr, "cannot load font %s\n", qPrintable(arguments.at(1)));
            return 1;
        }
        arguments = arguments.mid(2);
    }
    if (arguments.size() != 2) {
        std::fprintf(stderr, "usage: SvgRasterizer [--font FILE]... INPUT.svg OUTPUT.(png|ico)\n");
        return 2;
    }

    QSvgRenderer renderer(arguments.at(0));
    if (!renderer.isValid()) {
        std::fprintf(stderr, "cannot read %s\n", qPrintable(arguments.at(0)));
        return 1;
    }
    QImage image(renderer.defaultSize(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::TextAntialiasing);
        renderer.render(&painter);
    }

    const QString output = arguments.at(1);
    const QByteArray format = output.endsWith(QLatin1String(".ico")) ? "ico" : "png";
    QSaveFile file(output);
    if (!file.open(QIODevice::WriteOnly)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(output));
        return 1;
    }
    QImageWriter writer(&file, format);
    if (!writer.write(image.convertToFormat(QImage::Format_ARGB32)) || !file.commit()) {
        std::fprintf(stderr, "cannot write %s: %s\n", qPrintable(output), qPrintable(writer.errorString()));
        return 1;
    }
    return 0;
}
