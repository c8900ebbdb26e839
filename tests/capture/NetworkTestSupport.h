#pragma once
// Small helpers of the capture library's network tests.

#include "FakeHttpServer.h"
#include "TestFiles.h"

#include <QTemporaryFile>

#include <cstdio>

#include <unistd.h>

using testfiles::writeFile;

// A text reply sent in chunked transfer coding, as the Morlith services answer.
inline fakehttp::Reply chunkedText(const QByteArray &text)
{
    fakehttp::Reply reply = fakehttp::Reply::text(text);
    reply.chunked = true;
    return reply;
}

// What this process writes to its standard error while this lives; text()
// ends the capture.
class CapturedStandardError {
public:
    CapturedStandardError()
    {
        if (!m_file.open())
            return;
        std::fflush(stderr);
        m_saved = ::dup(2);
        ::dup2(m_file.handle(), 2);
    }
    ~CapturedStandardError() { release(); }
    CapturedStandardError(const CapturedStandardError &) = delete;
    CapturedStandardError &operator=(const CapturedStandardError &) = delete;

    QByteArray text()
    {
        release();
        m_file.seek(0);
        return m_file.readAll();
    }

private:
    void release()
    {
        if (m_saved < 0)
            return;
        std::fflush(stderr);
        ::dup2(m_saved, 2);
        ::close(m_saved);
        m_saved = -1;
    }

    QTemporaryFile m_file;
    int m_saved = -1;
};

// The longest line of text.
inline int longestLine(const QByteArray &text)
{
    int longest = 0;
    for (const QByteArray &line : text.split('\n'))
        longest = qMax(longest, int(line.size()));
    return longest;
}
