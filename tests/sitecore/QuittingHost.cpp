// Keeps an upload-client host until the process ends, as the uploader keeps
// its control, hands calls to it and ends its event loop at once.
//
//   quitting-upload-host <class store> <class id> <calls> <value size>
//
// Call i is UpLoad("u", "p", <value size> times "x", "i").

#include "ClientClassStore.h"
#include "UploadClientHost.h"

#include <QApplication>
#include <QTimer>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    if (arguments.size() != 5)
        return 2;
    auto *host = new UploadClientHost; // never destroyed
    host->setClassStore(ClientClassStore(arguments.at(1)));
    if (!host->setControl(arguments.at(2)))
        return 1;
    const QString value(arguments.at(4).toInt(), QLatin1Char('x'));
    for (int i = 0; i < arguments.at(3).toInt(); ++i)
        host->dynamicCall("UpLoad(const QString&, const QString&, const QString&, const QString&)",
                          QVariant("u"), QVariant("p"), QVariant(value), QVariant(QString::number(i)));
    QTimer::singleShot(0, &app, &QCoreApplication::quit);
    return app.exec();
}
