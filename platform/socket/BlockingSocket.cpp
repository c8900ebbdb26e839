#include "BlockingSocket.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace platform {

BlockingSocket::BlockingSocket(int descriptor) : m_fd(descriptor)
{
    if (m_fd >= 0)
        fcntl(m_fd, F_SETFL, fcntl(m_fd, F_GETFL) | O_NONBLOCK);
}

BlockingSocket::~BlockingSocket()
{
    close();
}

void BlockingSocket::close()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}

std::chrono::milliseconds BlockingSocket::bounded(std::chrono::milliseconds timeout) const
{
    if (m_deadline == Clock::time_point::max())
        return timeout;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(m_deadline - Clock::now());
    return std::max(std::chrono::milliseconds(0), std::min(timeout, left));
}

bool BlockingSocket::waitFor(short events, std::chrono::milliseconds timeout)
{
    const Clock::time_point end = Clock::now() + bounded(timeout);
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now());
        pollfd entry{m_fd, events, 0};
        const int ready = ::poll(&entry, 1, int(std::max<long long>(0, left.count())));
        if (ready > 0)
            return true;
        if (ready == 0) {
            m_lastError = "timed out";
            return false;
        }
        if (errno != EINTR) {
            m_lastError = std::strerror(errno);
            return false;
        }
    }
}

bool BlockingSocket::connect(const std::string &host, int port)
{
    close();
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo *found = nullptr;
    const std::string service = std::to_string(port);
    const int resolved = ::getaddrinfo(host.c_str(), service.c_str(), &hints, &found);
    if (resolved != 0) {
        m_lastError = gai_strerror(resolved);
        return false;
    }
    for (addrinfo *address = found; address; address = address->ai_next) {
        m_fd = ::socket(address->ai_family, address->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC,
                        address->ai_protocol);
        if (m_fd < 0) {
            m_lastError = std::strerror(errno);
            continue;
        }
        int result = ::connect(m_fd, address->ai_addr, address->ai_addrlen);
        if (result != 0 && errno == EINPROGRESS && waitFor(POLLOUT, m_connectTimeout)) {
            int error = 0;
            socklen_t length = sizeof error;
            ::getsockopt(m_fd, SOL_SOCKET, SO_ERROR, &error, &length);
            result = error == 0 ? 0 : -1;
            if (error)
                m_lastError = std::strerror(error);
        } else if (result != 0 && errno != EINPROGRESS) {
            m_lastError = std::strerror(errno);
        }
        if (result == 0)
            break;
        close();
    }
    ::freeaddrinfo(found);
    return m_fd >= 0;
}

bool BlockingSocket::sendAll(const char *data, std::size_t size)
{
    if (m_fd < 0)
        return false;
    while (size > 0) {
        const ssize_t sent = ::send(m_fd, data, size, MSG_NOSIGNAL);
        if (sent > 0) {
            data += sent;
            size -= std::size_t(sent);
            continue;
        }
        if (sent < 0 && errno == EINTR)
            continue;
        if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            if (!waitFor(POLLOUT, m_ioTimeout))
                return false;
            continue;
        }
        m_lastError = std::strerror(errno);
        return false;
    }
    return true;
}

long BlockingSocket::receive(char *buffer, std::size_t size)
{
    if (m_fd < 0)
        return -1;
    for (;;) {
        const ssize_t received = ::recv(m_fd, buffer, size, 0);
        if (received >= 0)
            return long(received);
        if (errno == EINTR)
            continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK) {
            if (!waitFor(POLLIN, m_ioTimeout))
                return -1;
            continue;
        }
        m_lastError = std::strerror(errno);
        return -1;
    }
}

} // namespace platform
