#include "HttpUpload.h"

#include "CrtRandom.h"
#include "Diagnostics.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace capture {
namespace {

constexpr std::size_t kPieceSize = 10240;

// What ends a file part after its content, and the whole body.
constexpr const char *kPartEnd = "\r\n";
std::string closingLine(const std::string &boundary)
{
    return "--" + boundary + "--\r\n";
}

bool breaksHeaderLine(const std::string &text)
{
    // A quote would end the quoted name in Content-Disposition early, and a line break would start
    // a new header line.
    return text.find_first_of("\"\r\n") != std::string::npos;
}

} // namespace

std::string MakeBoundary()
{
    SeedRandom();
    const int first = Random15(), second = Random15(), third = Random15();
    char boundary[64];
    // A 15-bit value is at most 7FFF, so the fields keep their width and the boundary's length
    // does not vary. Draws of 1, 2 and 3, in that order, end it in 00030002000001.
    std::snprintf(boundary, sizeof boundary, "---------------------------%04X%04X%06X", third, second, first);
    return boundary;
}

CFormData::CFormData(std::string name, std::string value) : m_name(std::move(name)), m_value(std::move(value)) {}

std::size_t CFormData::WireLength(const std::string &boundary) const
{
    return Head(boundary).size();
}

std::string CFormData::Head(const std::string &boundary) const
{
    return "--" + boundary + "\r\nContent-Disposition: form-data; name=\"" + m_name + "\"\r\n\r\n" + m_value +
           "\r\n";
}

CFormFileData::CFormFileData(std::string name, std::string path) : m_path(std::move(path)), m_name(std::move(name))
{
}

CFormFileData::~CFormFileData()
{
    if (m_file)
        std::fclose(m_file);
}

std::int64_t CFormFileData::Size()
{
    // The file is opened once, on the first call, and the size seen then is kept. ReadPiece relies
    // on this call having been made, as it gives nothing while m_file is null.
    if (m_state & OpenTried)
        return m_size;
    m_state |= OpenTried;
    m_size = 0;
    if (m_path.empty()) {
        m_state |= OpenFailed;
        return m_size;
    }
    // Opened without waiting: a named pipe (or a device) given as the image
    // would otherwise hold the open until someone writes to it. Such a path
    // is refused below like any file that is not a regular one.
    const int descriptor = ::open(m_path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    int error = descriptor >= 0 ? 0 : errno;
    struct stat status {};
    if (descriptor >= 0 && fstat(descriptor, &status) != 0)
        error = errno;
    else if (descriptor >= 0 && !S_ISREG(status.st_mode))
        error = EISDIR;
    // Once fdopen succeeds the FILE owns the descriptor and the destructor's fclose closes both;
    // until then an error has to close the descriptor itself, as below.
    if (!error && !(m_file = ::fdopen(descriptor, "rb")))
        error = errno;
    if (error) {
        if (descriptor >= 0)
            ::close(descriptor);
        m_file = nullptr;
        m_state |= OpenFailed;
        ReportNote((std::string("Couldn't open source file: ") + std::strerror(error)).c_str());
        return m_size;
    }
    m_size = status.st_size;
    return m_size;
}

std::size_t CFormFileData::WireLength(const std::string &boundary)
{
    return Head(boundary).size() + std::size_t(Size()) + std::strlen(kPartEnd);
}

std::string CFormFileData::Head(const std::string &boundary) const
{
    return "--" + boundary + "\r\nContent-Disposition: form-data; name=\"" + m_name + "\"; filename=\"" + m_path +
           "\"\r\nContent-Type: application/octet-stream\r\n\r\n";
}

std::size_t CFormFileData::ReadPiece(char *buffer, std::size_t capacity)
{
    if (!m_file || m_sent >= m_size)
        return 0;
    // No more than the length announced, should the file have grown since.
    const std::size_t wanted = std::size_t(std::min<std::int64_t>(std::int64_t(capacity), m_size - m_sent));
    const std::size_t read = std::fread(buffer, 1, wanted, m_file);
    m_sent += std::int64_t(read);
    return read;
}

CHttpUpload::CHttpUpload()
    : m_reciever(std::make_unique<CHttpReciever>()), m_socket(std::make_unique<platform::BlockingSocket>())
{
}

void CHttpUpload::SetTimeouts(std::chrono::milliseconds connect, std::chrono::milliseconds transfer)
{
    m_connectTimeout = connect;
    m_transferTimeout = transfer;
}

bool CHttpUpload::PartHeadersAreSafe() const
{
    for (const auto &field : m_fields.inOrder())
        if (breaksHeaderLine(field.first))
            return false;
    // The path is tested as well because Head sends it as the part's filename.
    for (const auto &file : m_files.inOrder())
        if (breaksHeaderLine(file.first) || breaksHeaderLine(file.second))
            return false;
    return true;
}

int CHttpUpload::Send()
{
    if (!PartHeadersAreSafe()) {
        ReportNote("Upload: a part name or file name holds a double quote or a line break; nothing sent");
        return 0;
    }
    m_socket->setConnectTimeout(m_connectTimeout);
    m_socket->setIoTimeout(m_transferTimeout);
    // A fixed point in time for connecting and transferring together, both timeouts counted from
    // now.
    m_socket->setDeadline(platform::BlockingSocket::Clock::now() + m_connectTimeout + m_transferTimeout);
    if (!m_socket->connect(m_host, m_port)) {
        ReportNote(("Upload: cannot connect to " + m_host + ": " + m_socket->lastError()).c_str());
        return 0;
    }
    // The result is not used: 1 from Send means that the connection was made, and whether the
    // server took the upload shows only in the reply.
    WriteRequest();
    m_socket->close();
    return 1;
}

std::string CHttpUpload::RequestHead(const std::string &boundary, std::uint64_t contentLength) const
{
    std::string host = m_host;
    // Port 80 is the default for HTTP and is left out of the Host line; 8080 is appended as
    // ":8080".
    if (m_port != 80)
        host += ":" + std::to_string(m_port);
    std::string head = "POST " + m_path + " HTTP/1.1\r\n"
                       "Accept: image/gif, image/x-xbitmap, image/jpeg, image/pjpeg, application/x-shockwave-flash, */*\r\n"
                       "Accept-Language: ko\r\n"
                       "Content-Type: multipart/form-data; boundary=" + boundary + "\r\n"
                       "User-Agent: Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.0)\r\n"
                       "Host: " + host + "\r\n"
                       "Content-Length: " + std::to_string(contentLength) + "\r\n"
                       "Connection: close\r\n"
                       "Cache-Control: no-cache\r\n";
    if (!m_cookie.empty())
        head += "Cookie: " + m_cookie + "\r\n";
    head += "\r\n";
    return head;
}

int CHttpUpload::WriteRequest()
{
    const std::string boundary = MakeBoundary();
    const std::string closing = closingLine(boundary);
    std::uint64_t total = closing.size();

    std::vector<std::unique_ptr<CFormData>> fields;
    for (const auto &[name, value] : m_fields.inOrder()) {
        fields.push_back(std::make_unique<CFormData>(name, value));
        total += fields.back()->WireLength(boundary);
    }
    std::vector<std::unique_ptr<CFormFileData>> files;
    for (const auto &[name, path] : m_files.inOrder()) {
        files.push_back(std::make_unique<CFormFileData>(name, path));
        total += files.back()->WireLength(boundary);
    }

    // A peer that stops reading ends the writing; its reply is still read.
    bool writing = true;
    auto send = [&](const char *data, std::size_t size) {
        writing = writing && m_socket->sendAll(data, size);
    };
    if (m_sendHeaders) {
        const std::string head = RequestHead(boundary, total);
        send(head.data(), head.size());
    }
    for (const auto &field : fields) {
        const std::string part = field->Head(boundary);
        send(part.data(), part.size());
    }
    std::vector<char> piece(kPieceSize);
    for (const auto &file : files) {
        const std::string head = file->Head(boundary);
        send(head.data(), head.size());
        while (writing) {
            const std::size_t read = file->ReadPiece(piece.data(), piece.size());
            if (read == 0)
                break;
            send(piece.data(), read);
        }
        send(kPartEnd, std::strlen(kPartEnd));
    }
    send(closing.data(), closing.size());

    m_reciever->SetSocket(m_socket.get());
    m_reciever->ReadResponse();
    return 1;
}

} // namespace capture
