/*
 * Accepts connections on the loopback address and keeps one HttpConnection for each accepted
 * socket. A connection stays in the set until it signals closed or shutdown() takes it down.
 * Whichever comes first removes it from the set, so it is deleted once.
 */
#include "ServerCore.h"

#include "HttpConnection.h"

#include <QTcpServer>
#include <QTcpSocket>

namespace fakehttp {

ServerCore::ServerCore(ServerState *state_) : state(state_), server(new QTcpServer(this))
{
    connect(server, &QTcpServer::newConnection, this, &ServerCore::acceptPending);
}

ServerCore::~ServerCore()
{
    shutdown();
}

bool ServerCore::listen(quint16 port)
{
    return server->listen(QHostAddress::LocalHost, port);
}

quint16 ServerCore::port() const
{
    return server->serverPort();
}

void ServerCore::acceptPending()
{
    const int maxConnections = state->currentLimits().maxConnections;
    while (QTcpSocket *socket = server->nextPendingConnection()) {
        if (connections.size() >= maxConnections) {
            // Over the limit the client is cut off without a reply.
            socket->abort();
            socket->deleteLater();
            continue;
        }
        auto *connection = new HttpConnection(socket, state, this);
        connections.insert(connection);
        connect(connection, &HttpConnection::closed, this, [this](HttpConnection *c) {
            // Deletion is deferred because the connection is still emitting this signal.
            if (connections.remove(c))
                c->deleteLater();
        });
    }
}

void ServerCore::shutdown()
{
    server->close();
    const QSet<HttpConnection *> open = connections;
    connections.clear();
    for (HttpConnection *c : open) {
        // Disconnecting first keeps a closed signal raised by abort() from scheduling a second
        // deletion.
        c->disconnect(this);
        c->abort();
        delete c;
    }
}

} // namespace fakehttp
