// Test helper: argrecorder <output file> [arguments...]
// Writes [working folder, arguments...] as a JSON array into the file and
// exits with the number of arguments.
#include <QCoreApplication>
#include <QDir>
#include <QSaveFile>
#include <QJsonArray>
#include <QJsonDocument>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    if (args.isEmpty())
        return 255;
    QSaveFile out(args.takeFirst()); // the test reads it as soon as it exists
    QJsonArray recorded = QJsonArray::fromStringList(args);
    recorded.prepend(QDir::currentPath());
    if (!out.open(QIODevice::WriteOnly))
        return 254;
    out.write(QJsonDocument(recorded).toJson(QJsonDocument::Compact));
    if (!out.commit())
        return 254;
    return args.size();
}
