#pragma once
// Stands in for WinSock and MFC's CSocket: a blocking TCP stream socket on
// POSIX sockets. Every wait is bounded: connecting by a connect timeout, each
// send and receive by an I/O timeout, and the whole exchange by an optional
// deadline. Sends never raise SIGPIPE.

#include <chrono>
#include <cstddef>
#include <string>

namespace platform {

class BlockingSocket {
public:
    using Clock = std::chrono::steady_clock;

    BlockingSocket() = default;
    // Takes over a connected descriptor (tests use one end of a socket pair).
    explicit BlockingSocket(int descriptor);
    ~BlockingSocket();
    BlockingSocket(const BlockingSocket &) = delete;
    BlockingSocket &operator=(const BlockingSocket &) = delete;

    void setConnectTimeout(std::chrono::milliseconds timeout) { m_connectTimeout = timeout; }
    void setIoTimeout(std::chrono::milliseconds timeout) { m_ioTimeout = timeout; }
    // No send, receive or wait of this socket goes past the deadline.
    void setDeadline(Clock::time_point deadline) { m_deadline = deadline; }

    // Resolves host (a name or an address) and connects to the first address
    // that answers; the look-up and each attempt are bounded by the connect
    // timeout. False on failure.
    bool connect(const std::string &host, int port);
    bool isOpen() const { return m_fd >= 0; }
    void close();

    // Sends all bytes; false when the peer is gone or a wait timed out.
    bool sendAll(const char *data, std::size_t size);
    bool sendAll(const std::string &data) { return sendAll(data.data(), data.size()); }

    // Receives up to size bytes: the count, 0 when the peer closed, -1 on an
    // error, a timed-out wait or a passed deadline.
    long receive(char *buffer, std::size_t size);

    // Text of the last failure, for diagnostics.
    const std::string &lastError() const { return m_lastError; }

private:
    // Waits until the socket is ready for events; false on timeout or error.
    bool waitFor(short events, std::chrono::milliseconds timeout);
    std::chrono::milliseconds bounded(std::chrono::milliseconds timeout) const;
    // True, with "timed out" as the last error, once the deadline has passed.
    bool pastDeadline();

    int m_fd = -1;
    std::chrono::milliseconds m_connectTimeout{10000};
    std::chrono::milliseconds m_ioTimeout{30000};
    Clock::time_point m_deadline = Clock::time_point::max();
    std::string m_lastError;
};

} // namespace platform
