#include "StandinRoutes.h"

#include <map>
#include <string>

namespace {

// Function-local, so sets registered during static initialisation of other
// files always find it constructed.
std::map<std::string, StandinRouteSet> &registry()
{
    static std::map<std::string, StandinRouteSet> sets;
    return sets;
}

} // namespace

bool addStandinRouteSet(const char *name, StandinRouteSet install)
{
    registry()[name] = install;
    return true;
}

void registerStandinRoutes(fakehttp::Server &server, const StandinContext &context)
{
    for (const auto &entry : registry())
        entry.second(server, context);
}

QStringList standinRouteSetNames()
{
    QStringList names;
    for (const auto &entry : registry())
        names << QString::fromStdString(entry.first);
    return names;
}
