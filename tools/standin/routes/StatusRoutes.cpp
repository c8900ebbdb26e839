// The stand-in's own page: tells a script that the site is up and which
// route sets it serves.
#include "StandinRoutes.h"

STANDIN_ROUTES(standinStatus)
{
    server.route("GET", "/__standin/status", [](const fakehttp::Request &) {
        return fakehttp::Reply::text("ok\n" + standinRouteSetNames().join('\n').toUtf8() + '\n');
    });
}
