// Test helper: takes the single-instance guard in the given folder, says
// "held" and waits to be killed.
#include "SingleInstanceGuard.h"

#include <QCoreApplication>
#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    SingleInstanceGuard guard(QStringLiteral("tarvex_yomdar"), app.arguments().value(1));
    if (!guard.tryAcquire())
        return 1;
    std::printf("held\n");
    std::fflush(stdout);
    return app.exec();
}
