#pragma once
// A small HTTP client that writes one multipart/form-data POST straight onto
// a TCP socket and reads the reply itself.

#include "HashOrderedMap.h"
#include "HttpReciever.h"

#include "BlockingSocket.h"

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

namespace capture {

// "---------------------------" and three values of the C library's
// generator, reseeded with the time: 41 characters.
std::string MakeBoundary();

// One form field of the body.
class CFormData {
public:
    CFormData(std::string name, std::string value);
    virtual ~CFormData() = default;
    // Bytes of the part on the wire with this boundary.
    std::size_t WireLength(const std::string &boundary) const;
    std::string Head(const std::string &boundary) const; // every byte of the part
    const std::string &Name() const { return m_name; }

private:
    std::string m_name;
    std::string m_value;
};

// One file of the body. The file is opened when its size is asked for and
// stays open until the part is destroyed.
class CFormFileData {
public:
    CFormFileData(std::string name, std::string path);
    virtual ~CFormFileData();
    CFormFileData(const CFormFileData &) = delete;
    CFormFileData &operator=(const CFormFileData &) = delete;

    // Opens the file on first use; its length, 0 when it did not open.
    std::int64_t Size();
    // Bytes of the part on the wire with this boundary: head, content, line end.
    std::size_t WireLength(const std::string &boundary);
    std::string Head(const std::string &boundary) const; // the lines before the content
    // Reads the next piece of the content (at most size bytes in all); 0 at its end.
    std::size_t ReadPiece(char *buffer, std::size_t capacity);

private:
    enum : unsigned { OpenTried = 1, OpenFailed = 2 };
    unsigned m_state = 0;
    std::int64_t m_size = -1;
    std::int64_t m_sent = 0;
    std::string m_path;
    std::string m_name;
    std::FILE *m_file = nullptr;
};

class CHttpUpload {
public:
    CHttpUpload();
    virtual ~CHttpUpload() = default;

    void SetHost(const std::string &host) { m_host = host; }
    void SetPort(int port) { m_port = port; }
    void SetPath(const std::string &path) { m_path = path; }
    void SetCookie(const std::string &cookie) { m_cookie = cookie; }
    void SetSendHeaders(bool send) { m_sendHeaders = send; }
    void SetTimeouts(std::chrono::milliseconds connect, std::chrono::milliseconds transfer);

    void AddField(const std::string &name, const std::string &value) { m_fields.set(name, value); }
    void AddFile(const std::string &name, const std::string &path) { m_files.set(name, path); }

    // 1 when the request was written and the reply read; 0 when a part's name
    // or file name would break its header line (a double quote or a line
    // break; nothing is sent), or the socket did not connect.
    int Send();
    // Builds and writes the request, then reads the reply. 1.
    int WriteRequest();

    const CHttpReciever &Reciever() const { return *m_reciever; }

    // The header block for a body of `contentLength` bytes.
    std::string RequestHead(const std::string &boundary, std::uint64_t contentLength) const;

private:
    bool PartHeadersAreSafe() const;

    bool m_sendHeaders = false;
    std::string m_host;
    int m_port = 80;
    std::string m_path;
    std::string m_cookie;
    std::unique_ptr<CHttpReciever> m_reciever;
    std::unique_ptr<platform::BlockingSocket> m_socket;
    HashOrderedMap m_fields;
    HashOrderedMap m_files;
    std::chrono::milliseconds m_connectTimeout{10000};
    std::chrono::milliseconds m_transferTimeout{30000};
};

} // namespace capture
