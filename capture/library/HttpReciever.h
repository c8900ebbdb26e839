#pragma once
// Reads an HTTP reply from a socket: the status line, the headers and a body
// that is always read as chunked transfer coding. Lines, the header count and
// the body are bounded, and a chunk size that does not fit an int ends the
// body, so a peer cannot make the reader grow without limit. Whether the
// body arrived whole (Complete) is kept apart from what was read of it.

#include <cstddef>
#include <map>
#include <string>

namespace platform {
class BlockingSocket;
}

namespace capture {

// Hexadecimal value of text; characters other than 0-9, a-f and A-F count as
// 0. -1 when the value does not fit an int.
int HexToInt(const std::string &text);

class CHttpReciever {
public:
    static constexpr std::size_t kBufferSize = 10240;
    static constexpr std::size_t kMaxLineLength = 16384;
    static constexpr std::size_t kMaxHeaderCount = 256;
    static constexpr std::size_t kMaxBodyBytes = 16u << 20;

    virtual ~CHttpReciever() = default;

    void SetSocket(platform::BlockingSocket *socket) { m_socket = socket; }
    void ReadResponse();

    const std::string &Reason() const { return m_reason; }
    const std::string &StatusCode() const { return m_statusCode; }
    const std::string &Version() const { return m_version; }
    const std::string &Body() const { return m_body; }
    const std::map<std::string, std::string> &Headers() const { return m_headers; }
    // The reply broke a bound (a line, the headers or the body too long, a
    // chunk size out of range); reading stopped there.
    bool Overflowed() const { return m_overflowed; }
    // The body ended with its last chunk (size 0): no bound broken, no chunk
    // size line other than hexadecimal digits (and an extension after ";"),
    // no chunk cut short, and no receive that failed or met the deadline.
    bool Complete() const { return m_complete; }

private:
    bool Refill();
    std::string ReadLine();
    // Appends up to count bytes; false when the data ended before them.
    bool ReadBytes(std::size_t count, std::string &into);
    void ParseStatusLine(const std::string &line);

    std::string m_reason;
    std::string m_statusCode;
    std::string m_version;
    std::string m_body;
    std::map<std::string, std::string> m_headers;
    bool m_endOfData = false;
    bool m_overflowed = false;
    bool m_complete = false;
    bool m_receiveFailed = false;
    std::size_t m_readPosition = 0;
    std::size_t m_bufferCount = 0;
    char m_buffer[kBufferSize];
    platform::BlockingSocket *m_socket = nullptr;
};

} // namespace capture
