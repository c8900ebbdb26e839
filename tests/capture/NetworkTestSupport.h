#pragma once
// Small helpers of the capture library's network tests.

#include "FakeHttpServer.h"
#include "TestFiles.h"

using testfiles::writeFile;

// A text reply sent in chunked transfer coding, as the Morlith services answer.
inline fakehttp::Reply chunkedText(const QByteArray &text)
{
    fakehttp::Reply reply = fakehttp::Reply::text(text);
    reply.chunked = true;
    return reply;
}
