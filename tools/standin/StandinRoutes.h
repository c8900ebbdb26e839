#pragma once
// The endpoints of the local stand-in site. Each site's endpoints live in
// their own file under routes/ and register themselves with STANDIN_ROUTES;
// registerStandinRoutes() installs every registered set on a server.
//
//   // routes/ExampleRoutes.cpp
//   #include "StandinRoutes.h"
//   STANDIN_ROUTES(exampleRoutes)
//   {
//       server.route("GET", "/hello", fakehttp::Reply::text("hi " + context.userId.toUtf8()));
//   }
//
// A routes/<name>.cmake file next to it may add libraries:
//   target_link_libraries(standinroutes PUBLIC <target>)

#include "FakeHttpServer.h"

#include <QString>
#include <QStringList>

struct StandinContext {
    QString userId = QStringLiteral("demo");     // the demo seller account
    QString password = QStringLiteral("demo1234");
    QString origin;                              // "http://127.0.0.1:<port>"
    QString dataDir;                             // uploaded files are kept here
};

using StandinRouteSet = void (*)(fakehttp::Server &server, const StandinContext &context);

// Adds a set to the registry; returns true so it can initialise a static.
bool addStandinRouteSet(const char *name, StandinRouteSet install);
// Installs every registered set, in the order of their names.
void registerStandinRoutes(fakehttp::Server &server, const StandinContext &context);
QStringList standinRouteSetNames();

#define STANDIN_ROUTES(name)                                                          \
    static void name(fakehttp::Server &server, const StandinContext &context);       \
    static const bool name##Registered = addStandinRouteSet(#name, &name);            \
    static void name([[maybe_unused]] fakehttp::Server &server,                       \
                     [[maybe_unused]] const StandinContext &context)
