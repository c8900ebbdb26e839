#pragma once
// The listening socket and its connections; lives on the server's thread.

#include "ServerState.h"

#include <QObject>
#include <QSet>

class QTcpServer;

namespace fakehttp {

class HttpConnection;

class ServerCore : public QObject {
    Q_OBJECT
public:
    explicit ServerCore(ServerState *state);
    ~ServerCore() override;

    bool listen(quint16 port);
    quint16 port() const;
    // Closes the listening socket and every connection, answered or not.
    void shutdown();

private:
    void acceptPending();

    ServerState *state;
    QTcpServer *server;
    QSet<HttpConnection *> connections;
};

} // namespace fakehttp
