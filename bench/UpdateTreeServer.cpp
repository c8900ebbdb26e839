// Serves a folder over HTTP on 127.0.0.1 for the updater benchmark: every
// file below it at its relative path. Prints its origin, then serves until
// it is ended.
//
// A static file server as plain as the tools it is compared against: one
// thread per connection, keep-alive, the body sent from the file with
// sendfile(), so the update's figure is not the server's.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/sendfile.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

namespace {

std::string root;

// `more`: the body follows at once, so the head waits for it in the same
// packet instead of going out alone and waiting for the peer's delayed ACK.
bool sendAll(int fd, const std::string &data, bool more = false)
{
    size_t sent = 0;
    while (sent < data.size()) {
        const ssize_t n = ::send(fd, data.data() + sent, data.size() - sent, MSG_NOSIGNAL | (more ? MSG_MORE : 0));
        if (n <= 0)
            return false;
        sent += size_t(n);
    }
    return true;
}

// The request target, without its query, as a path below the root; empty
// when it is not one.
std::string fileFor(std::string target)
{
    target = target.substr(0, target.find('?'));
    if (target.empty() || target[0] != '/' || target.find("..") != std::string::npos)
        return {};
    return root + target;
}

bool serveFile(int client, const std::string &path)
{
    const int file = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat info {};
    if (file < 0 || ::fstat(file, &info) != 0 || !S_ISREG(info.st_mode)) {
        if (file >= 0)
            ::close(file);
        return sendAll(client, "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n");
    }
    bool ok = sendAll(client, "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\nContent-Length: "
                                  + std::to_string(info.st_size) + "\r\n\r\n",
                      info.st_size > 0);
    off_t offset = 0;
    while (ok && offset < info.st_size) {
        const ssize_t n = ::sendfile(client, file, &offset, size_t(info.st_size - offset));
        ok = n > 0;
    }
    ::close(file);
    return ok;
}

void serveConnection(int client)
{
    std::string buffer;
    char chunk[8192];
    for (;;) {
        size_t end;
        while ((end = buffer.find("\r\n\r\n")) == std::string::npos) {
            if (buffer.size() > 64 * 1024)
                goto done;
            const ssize_t n = ::recv(client, chunk, sizeof chunk, 0);
            if (n <= 0)
                goto done;
            buffer.append(chunk, size_t(n));
        }
        const std::string head = buffer.substr(0, end);
        buffer.erase(0, end + 4);
        const size_t firstSpace = head.find(' ');
        const size_t secondSpace = head.find(' ', firstSpace + 1);
        if (firstSpace == std::string::npos || secondSpace == std::string::npos
            || head.compare(0, firstSpace, "GET") != 0)
            break;
        const std::string path = fileFor(head.substr(firstSpace + 1, secondSpace - firstSpace - 1));
        if (path.empty() ? !sendAll(client, "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n")
                         : !serveFile(client, path))
            break;
    }
done:
    ::close(client);
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: update-tree-server <folder>\n");
        return 2;
    }
    char *real = ::realpath(argv[1], nullptr);
    if (!real) {
        std::fprintf(stderr, "update-tree-server: no such folder %s\n", argv[1]);
        return 1;
    }
    root = real;
    std::free(real);
    std::signal(SIGPIPE, SIG_IGN);

    const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (listener < 0 || ::bind(listener, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0
        || ::listen(listener, 64) != 0
        || ::getsockname(listener, reinterpret_cast<sockaddr *>(&address), &length) != 0) {
        std::fprintf(stderr, "update-tree-server: cannot listen\n");
        return 1;
    }
    std::printf("http://127.0.0.1:%u\n", unsigned(ntohs(address.sin_port)));
    std::fflush(stdout);
    for (;;) {
        const int client = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0)
            continue;
        const int on = 1;
        ::setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        std::thread(serveConnection, client).detach();
    }
}
