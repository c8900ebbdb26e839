/*
 * Turns a byte count into a short text by taking the first unit whose limit the count stays below,
 * so the table must run from small to large.
 */
#include "SharedUtilities.h"

QString formatSize(quint64 bytes)
{
    const double count = double(bytes);
    // Each unit covers up to 1000 of itself; the next one takes over from there.
    struct Unit {
        double limit;
        double divisor;
        const char *name;
    };
    static const Unit units[] = {
        {1024000.0, 1024.0, "KB"},
        {1048576000.0, 1048576.0, "MB"},
        {1073741824000.0, 1073741824.0, "GB"},
    };
    if (count < 1024.0)
        return QStringLiteral("%1%2").arg(bytes).arg(QLatin1String("Bytes"));
    // 1000000 bytes stays below 1024000 and gives "976.56KB"; 1024000 itself fails that test and
    // becomes "0.98MB".
    for (const Unit &unit : units)
        if (count < unit.limit)
            return QStringLiteral("%1%2")
                .arg(QString::number(count / unit.divisor, 'f', 2), QLatin1String(unit.name));
    return QStringLiteral("%1%2").arg(QString::number(count / 1099511627776.0, 'f', 2),
                                      QLatin1String("TB"));
}
