/*
 * Takes an HTTP reply apart as it arrives on a socket. ReadResponse drives the rest: the status
 * line, header lines up to a blank one, then chunks until one of size 0. ReadLine and ReadBytes
 * draw on one shared buffer, which Refill loads again only when it is used up, so bytes left after
 * a line serve the next read. Once m_endOfData is set both stop reading, which is how a closed
 * socket or an overlong line ends the loops. SetSocket has to come first, as a reader without a
 * socket sees no data.
 */
#include "HttpReciever.h"

#include "BlockingSocket.h"

#include <algorithm>
#include <climits>

namespace capture {

int HexToInt(const std::string &text)
{
    int result = 0;
    for (const char c : text) {
        int digit = 0;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        // Tested before multiplying, so the int cannot overflow: "7FFFFFFF" just fits, while
        // "80000000" has 134217728 before its last digit, above the limit of 134217727, and gives
        // -1.
        if (result > (INT_MAX - digit) / 16)
            return -1;
        result = result * 16 + digit;
    }
    return result;
}

bool CHttpReciever::Refill()
{
    m_readPosition = m_bufferCount = 0;
    const long received = m_socket ? m_socket->receive(m_buffer, kBufferSize) : -1;
    if (received <= 0) {
        m_endOfData = true;
        return false;
    }
    m_bufferCount = std::size_t(received);
    return true;
}

std::string CHttpReciever::ReadLine()
{
    std::string line;
    while (!m_endOfData) {
        if (m_readPosition == m_bufferCount && !Refill())
            break;
        const char *begin = m_buffer + m_readPosition, *end = m_buffer + m_bufferCount;
        const char *feed = std::find(begin, end, '\n');
        // The newline is taken along with the line. Without one in the buffer the whole rest is
        // taken and the loop refills, so a line may span several reads.
        const char *stop = feed == end ? end : feed + 1;
        if (line.size() + std::size_t(stop - begin) > kMaxLineLength) {
            m_overflowed = m_endOfData = true;
            return {};
        }
        line.append(begin, stop);
        m_readPosition += std::size_t(stop - begin);
        if (feed != end)
            break;
    }
    if (line.size() > 1 && line.compare(line.size() - 2, 2, "\r\n") == 0)
        line.resize(line.size() - 2);
    return line;
}

void CHttpReciever::ReadBytes(std::size_t count, std::string &into)
{
    while (count > 0 && !m_endOfData) {
        if (m_readPosition == m_bufferCount && !Refill())
            break;
        const std::size_t take = std::min(count, m_bufferCount - m_readPosition);
        into.append(m_buffer + m_readPosition, take);
        m_readPosition += take;
        count -= take;
    }
}

void CHttpReciever::ParseStatusLine(const std::string &line)
{
    const auto first = line.find(' ');
    if (first == std::string::npos) {
        m_reason = line;
        return;
    }
    m_version = line.substr(0, first);
    // "HTTP/1.1 404 Not Found" splits into "HTTP/1.1", "404" and "Not Found". With a single space
    // the rest goes to the reason and the status code stays empty.
    const auto second = line.find(' ', first + 1);
    if (second == std::string::npos) {
        m_reason = line.substr(first + 1);
        return;
    }
    m_statusCode = line.substr(first + 1, second - first - 1);
    m_reason = line.substr(second + 1);
}

void CHttpReciever::ReadResponse()
{
    m_reason.clear();
    m_statusCode.clear();
    m_version.clear();
    m_body.clear();
    m_headers.clear();
    m_endOfData = m_overflowed = false;
    m_readPosition = m_bufferCount = 0;

    ParseStatusLine(ReadLine());

    // Header lines are counted as read: a name sent again takes no new
    // place in the map, so its size alone would not bound the section.
    for (std::size_t headerLines = 0; !m_endOfData; ++headerLines) {
        const std::string line = ReadLine();
        if (line.empty())
            break;
        if (headerLines >= kMaxHeaderCount) {
            m_overflowed = m_endOfData = true;
            break;
        }
        const auto colon = line.find(':');
        if (colon == std::string::npos) {
            m_headers[line] = std::string();
            continue;
        }
        const auto value = line.find_first_not_of(" \t\r\n\v\f", colon + 1);
        m_headers[line.substr(0, colon)] = value == std::string::npos ? std::string() : line.substr(value);
    }

    while (!m_endOfData) {
        const int size = HexToInt(ReadLine());
        // An empty line, which is also what ReadLine returns at the end of data, counts as size 0
        // and ends the body.
        if (size <= 0) {
            m_overflowed = m_overflowed || size < 0;
            break;
        }
        if (m_body.size() + std::size_t(size) > kMaxBodyBytes) {
            m_overflowed = true;
            break;
        }
        ReadBytes(std::size_t(size), m_body);
        // Takes the line break that follows the chunk's data; left there, it would be read as the
        // next size and end the body early.
        ReadLine();
    }
}

} // namespace capture
