/*
 * Gives blocking calls with time limits on top of a non-blocking descriptor: each operation is
 * tried at once, and only when the kernel reports that it would block does the code wait in poll
 * and try again. The limit of a wait is the smaller of its own timeout and the time left to the
 * deadline. Name look-up cannot be interrupted, so it runs on a detached thread that shares a
 * reference-counted state with the caller. Failed system calls and waits leave their text in
 * m_lastError.
 */
#include "BlockingSocket.h"

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace platform {
namespace {

// Own copy of one addrinfo entry, so the resolver's list can be freed before the addresses are
// used.
struct Address {
    int family = 0;
    int type = 0;
    int protocol = 0;
    sockaddr_storage storage{};
    socklen_t length = 0;
};

// Shared by the caller and the look-up thread; the mutex covers the other fields. Both hold it
// through a shared_ptr, because the caller may give up first and the thread still writes its
// answer here.
struct Resolution {
    std::mutex mutex;
    std::condition_variable done;
    bool finished = false;
    int status = 0;
    std::vector<Address> addresses;
};

void collect(const addrinfo *found, std::vector<Address> &addresses)
{
    for (const addrinfo *entry = found; entry; entry = entry->ai_next) {
        Address address;
        address.family = entry->ai_family;
        address.type = entry->ai_socktype;
        address.protocol = entry->ai_protocol;
        address.length = std::min<socklen_t>(entry->ai_addrlen, sizeof address.storage);
        std::memcpy(&address.storage, entry->ai_addr, address.length);
        addresses.push_back(address);
    }
}

// Resolves host within the timeout. A numeric address is taken at once; a
// name is looked up on a helper thread, so a resolver that does not answer
// holds the caller no longer than the timeout (the thread finishes alone).
int resolve(const std::string &host, int port, std::chrono::milliseconds timeout, std::vector<Address> &addresses)
{
    const std::string service = std::to_string(port);
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    // With this flag getaddrinfo only parses the text and asks no name server, so it can run on
    // the calling thread. A failure here just means that host is a name.
    hints.ai_flags = AI_NUMERICHOST;
    addrinfo *found = nullptr;
    if (::getaddrinfo(host.c_str(), service.c_str(), &hints, &found) == 0) {
        collect(found, addresses);
        ::freeaddrinfo(found);
        return 0;
    }
    auto state = std::make_shared<Resolution>();
    // Everything is captured by value, since the thread may outlive this call and its parameters.
    std::thread([state, host, service] {
        addrinfo hints{};
        hints.ai_family = AF_UNSPEC;
        hints.ai_socktype = SOCK_STREAM;
        addrinfo *found = nullptr;
        const int status = ::getaddrinfo(host.c_str(), service.c_str(), &hints, &found);
        std::lock_guard<std::mutex> lock(state->mutex);
        state->status = status;
        if (status == 0) {
            collect(found, state->addresses);
            ::freeaddrinfo(found);
        }
        state->finished = true;
        state->done.notify_all();
    }).detach();
    std::unique_lock<std::mutex> lock(state->mutex);
    // The predicate covers spurious wake-ups and a look-up that finished before the wait began. A
    // time-out is returned as a resolver code, so connect can turn every failure into text with
    // gai_strerror.
    if (!state->done.wait_for(lock, timeout, [&] { return state->finished; }))
        return EAI_AGAIN;
    addresses = state->addresses;
    return state->status;
}

} // namespace

BlockingSocket::BlockingSocket(int descriptor) : m_fd(descriptor)
{
    // poll can enforce the time limits only if send and recv return at once instead of blocking.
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

// With a timeout of 30000 ms and a deadline 5000 ms away the result is 5000; once the deadline has
// passed it is 0, never negative. The value max() stands for no deadline.
std::chrono::milliseconds BlockingSocket::bounded(std::chrono::milliseconds timeout) const
{
    if (m_deadline == Clock::time_point::max())
        return timeout;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(m_deadline - Clock::now());
    return std::max(std::chrono::milliseconds(0), std::min(timeout, left));
}

bool BlockingSocket::waitFor(short events, std::chrono::milliseconds timeout)
{
    // The end is fixed once, so a signal does not restart the full wait: a 1000 ms wait
    // interrupted after 400 ms polls again for about 600.
    const Clock::time_point end = Clock::now() + bounded(timeout);
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now());
        pollfd entry{m_fd, events, 0};
        // A negative timeout would make poll wait forever, hence the floor of 0.
        const int ready = ::poll(&entry, 1, int(std::max<long long>(0, left.count())));
        // An error or hang-up on the socket also counts as ready; the caller's next socket call
        // brings it out.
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

// Drops a connection already held, then tries the addresses in resolver order. The timeout applies
// to each step: with the default 10000 ms and two silent addresses, look-up and attempts can take
// up to 30 seconds unless a deadline cuts them short.
bool BlockingSocket::connect(const std::string &host, int port)
{
    close();
    std::vector<Address> addresses;
    const int resolved = resolve(host, port, bounded(m_connectTimeout), addresses);
    if (resolved != 0) {
        m_lastError = gai_strerror(resolved);
        return false;
    }
    for (const Address &address : addresses) {
        m_fd = ::socket(address.family, address.type | SOCK_NONBLOCK | SOCK_CLOEXEC, address.protocol);
        if (m_fd < 0) {
            m_lastError = std::strerror(errno);
            continue;
        }
        int result = ::connect(m_fd, reinterpret_cast<const sockaddr *>(&address.storage), address.length);
        // Writable only means that the attempt has ended. SO_ERROR tells how: 0 for connected,
        // otherwise the error number of the failure.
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
            return true;
        close();
    }
    return false;
}

// The kernel may take only part of the data: if it accepts 4096 of 10000 bytes, data moves on by
// 4096 and 5904 remain. After a false return some bytes may already have been sent. The I/O
// timeout limits each wait for buffer space, not the whole call.
bool BlockingSocket::sendAll(const char *data, std::size_t size)
{
    if (m_fd < 0 || pastDeadline())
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

bool BlockingSocket::pastDeadline()
{
    if (m_deadline == Clock::time_point::max() || Clock::now() < m_deadline)
        return false;
    m_lastError = "timed out";
    return true;
}

// Returns with the first bytes that arrive, which may be fewer than size, so a caller expecting a
// fixed amount must loop.
long BlockingSocket::receive(char *buffer, std::size_t size)
{
    if (m_fd < 0)
        return -1;
    // A peer that always has more to send never makes the socket wait, so
    // the deadline is looked at before every receive, not only in waits.
    if (pastDeadline())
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
