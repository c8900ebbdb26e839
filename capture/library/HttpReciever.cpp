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

namespace {

// The hexadecimal digits that begin a chunk size line, or "" when the line
// is not one: digits, then nothing but blanks or a ";" extension. A sign or
// any other character before the digits makes no size.
std::string chunkSizeDigits(const std::string &line)
{
    const auto end = line.find_first_not_of("0123456789abcdefABCDEF");
    const std::string digits = line.substr(0, end);
    if (digits.empty() || end == std::string::npos)
        return digits;
    const auto next = line.find_first_not_of(" \t\r\n", end);
    return next == std::string::npos || line[next] == ';' ? digits : std::string();
}

} // namespace

bool CHttpReciever::Refill()
{
    m_readPosition = m_bufferCount = 0;
    const long received = m_socket ? m_socket->receive(m_buffer, kBufferSize) : -1;
    if (received <= 0) {
        m_endOfData = true;
        m_receiveFailed = received < 0;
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

bool CHttpReciever::ReadBytes(std::size_t count, std::string &into)
{
    while (count > 0 && !m_endOfData) {
        if (m_readPosition == m_bufferCount && !Refill())
            break;
        const std::size_t take = std::min(count, m_bufferCount - m_readPosition);
        into.append(m_buffer + m_readPosition, take);
        m_readPosition += take;
        count -= take;
    }
    return count == 0;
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
    m_endOfData = m_overflowed = m_complete = m_receiveFailed = false;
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

    // Only the last chunk (size 0) completes the body; whatever ends it
    // before that leaves it incomplete.
    while (!m_endOfData) {
        const std::string digits = chunkSizeDigits(ReadLine());
        const int size = HexToInt(digits);
        if (digits.empty() || size <= 0) {
            m_overflowed = m_overflowed || size < 0;
            m_complete = !digits.empty() && size == 0;
            break;
        }
        if (m_body.size() + std::size_t(size) > kMaxBodyBytes) {
            m_overflowed = true;
            break;
        }
        // The chunk's data is followed by an empty line.
        if (!ReadBytes(std::size_t(size), m_body)
            || ReadLine().find_first_not_of("\r\n") != std::string::npos)
            break;
    }
    m_complete = m_complete && !m_overflowed && !m_receiveFailed;
}

} // namespace capture
