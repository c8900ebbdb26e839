#pragma once
// A bare HTTP server on 127.0.0.1 that answers each request the moment its
// body is in, with a fixed body, no length and a closed connection, all from
// blocking calls on a thread of its own. It is quicker off the mark than the
// event-driven fake server, which is what a reply racing the request's last
// reads needs.

#include <QByteArray>
#include <QList>
#include <QMutex>
#include <QString>

#include <arpa/inet.h>
#include <atomic>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

class PromptCloseServer {
public:
    explicit PromptCloseServer(const QByteArray &replyBody) : replyBody(replyBody) {}
    ~PromptCloseServer()
    {
        stopping = true;
        if (listener >= 0)
            ::shutdown(listener, SHUT_RDWR);
        if (worker.joinable())
            worker.join();
        if (listener >= 0)
            ::close(listener);
    }

    bool start()
    {
        listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (listener < 0 || ::bind(listener, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0
            || ::listen(listener, 16) != 0
            || ::getsockname(listener, reinterpret_cast<sockaddr *>(&address), &length) != 0)
            return false;
        port = ntohs(address.sin_port);
        worker = std::thread([this] { serve(); });
        return true;
    }
    QString origin() const { return QStringLiteral("http://127.0.0.1:%1").arg(port); }
    // The request bodies in arrival order.
    QList<QByteArray> bodies() const
    {
        QMutexLocker lock(&mutex);
        return received;
    }

private:
    void serve()
    {
        while (!stopping) {
            const int connection = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
            if (connection < 0)
                return;
            QByteArray request;
            char buffer[65536];
            int headEnd = -1;
            qint64 bodyLength = 0;
            for (;;) {
                const ssize_t n = ::read(connection, buffer, sizeof buffer);
                if (n <= 0)
                    break;
                request.append(buffer, int(n));
                if (headEnd < 0 && (headEnd = request.indexOf("\r\n\r\n")) >= 0) {
                    const int at = request.toLower().indexOf("\r\ncontent-length:");
                    if (at >= 0 && at < headEnd)
                        bodyLength = request.mid(at + 17, request.indexOf("\r\n", at + 2) - at - 17).trimmed().toLongLong();
                }
                if (headEnd >= 0 && request.size() - headEnd - 4 >= bodyLength)
                    break;
            }
            {
                QMutexLocker lock(&mutex);
                received << (headEnd < 0 ? QByteArray() : request.mid(headEnd + 4));
            }
            const QByteArray reply = "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nConnection: close\r\n\r\n" + replyBody;
            (void)!::write(connection, reply.constData(), size_t(reply.size()));
            ::close(connection);
        }
    }

    QByteArray replyBody;
    int listener = -1;
    quint16 port = 0;
    std::thread worker;
    std::atomic<bool> stopping{false};
    mutable QMutex mutex;
    QList<QByteArray> received;
};
