/*
 * Catches crash signals and writes a text report named after the executable and the local time.
 * Installation prepares the base path, the UTC offset, the alternate stack and the unwinder in
 * globals, and the handler then only reads them. When a signal arrives, the report name is
 * formatted without library calls, the file is written through raw descriptors, and the signal is
 * raised again to end the process. Restoring puts the earlier handlers back.
 */
#include "CrashReport.h"

#include <csignal>
#include <cstring>
#include <ctime>

#include <execinfo.h>
#include <fcntl.h>
#include <unistd.h>

namespace crashreport {
namespace {

// Everything the handler needs is prepared at installation: it may only make
// async-signal-safe calls.
constexpr int kSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
constexpr int kSignalCount = sizeof kSignals / sizeof kSignals[0];
// Entry i belongs to kSignals[i]; installing and restoring both depend on that order.
struct sigaction g_previous[kSignalCount];
bool g_installed = false;
char g_base[4096];
// Taken at installation because localtime_r is not async-signal-safe; it stays fixed from then on.
long g_utcOffsetSeconds = 0;
alignas(16) char g_alternateStack[64 * 1024];

// Appends text to a fixed buffer; remembers when it ran out of room.
struct Writer {
    char *out;
    std::size_t size;
    std::size_t used = 0;
    bool overflow = false;

    void put(char c)
    {
        // One byte is kept for the closing zero: a size of 4 takes "abc", and a fourth character
        // sets overflow.
        if (used + 1 < size)
            out[used++] = c;
        else
            overflow = true;
    }
    void put(const char *text)
    {
        while (*text)
            put(*text++);
    }
    void putDecimal(long long value)
    {
        char digits[24];
        int n = 0;
        // Negating in unsigned arithmetic also works for the smallest long long, whose positive
        // value does not fit the signed type.
        unsigned long long v = value < 0 ? 0ULL - static_cast<unsigned long long>(value)
                                         : static_cast<unsigned long long>(value);
        // Digits come out last first and are put in reverse. The do loop makes zero print as "0",
        // and 64 bits need at most 20 digits.
        do {
            digits[n++] = char('0' + v % 10);
            v /= 10;
        } while (v);
        if (value < 0)
            put('-');
        while (n)
            put(digits[--n]);
    }
    void putHex(unsigned long long value)
    {
        put("0x");
        char digits[20];
        int n = 0;
        do {
            digits[n++] = "0123456789abcdef"[value & 15];
            value >>= 4;
        } while (value);
        while (n)
            put(digits[--n]);
    }
    // Must follow the last put, since put does not terminate the text.
    void finish() { out[used < size ? used : size - 1] = 0; }
};

void writeAll(int fd, const char *data, std::size_t n)
{
    // write() may take only part of the data, so the loop goes on with the rest; an error or a
    // zero result drops what is left.
    while (n > 0) {
        const ssize_t written = ::write(fd, data, n);
        if (written <= 0)
            return;
        data += written;
        n -= std::size_t(written);
    }
}

void writeText(int fd, const char *text)
{
    writeAll(fd, text, std::strlen(text));
}

const char *signalName(int sig)
{
    switch (sig) {
    case SIGSEGV: return "SIGSEGV";
    case SIGBUS: return "SIGBUS";
    case SIGFPE: return "SIGFPE";
    case SIGILL: return "SIGILL";
    case SIGABRT: return "SIGABRT";
    default: return "signal";
    }
}

// Civil date of a day count since 1970-01-01 (proleptic Gregorian).
void civilFromDays(long long days, int &year, int &month, int &day)
{
    // Moves the origin to 1 March of year 0, so that a leap day is the last day of its counting
    // year. Day 0 becomes 719468: era 4, day of era 135080, year of era 369, day of year 306,
    // month index 10, which gives 1 January 1970.
    days += 719468;
    // Division truncates toward zero, so negative day counts are shifted first to round down.
    const long long era = (days >= 0 ? days : days - 146096) / 146097;
    const long long doe = days - era * 146097;
    const long long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const long long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const long long mp = (5 * doy + 2) / 153;
    day = int(doy - (153 * mp + 2) / 5 + 1);
    month = int(mp < 10 ? mp + 3 : mp - 9);
    // January and February close the counting year that began the March before, hence the added
    // year.
    year = int(yoe + era * 400 + (month <= 2 ? 1 : 0));
}

void copyFileInto(int fd, const char *path)
{
    const int source = ::open(path, O_RDONLY);
    if (source < 0)
        return;
    char buffer[4096];
    ssize_t n;
    while ((n = ::read(source, buffer, sizeof buffer)) > 0)
        writeAll(fd, buffer, std::size_t(n));
    ::close(source);
}

void writeReport(int sig, const siginfo_t *info)
{
    struct timespec now {};
    clock_gettime(CLOCK_REALTIME, &now);
    const long long local = static_cast<long long>(now.tv_sec) + g_utcOffsetSeconds;
    // The remainder is negative before 1970: a local time of -1 gives second -1 of day 0,
    // corrected to second 86399 of day -1.
    long long days = local / 86400, secondsOfDay = local % 86400;
    if (secondsOfDay < 0)
        secondsOfDay += 86400, --days;
    int year, month, day;
    civilFromDays(days, year, month, day);

    char name[sizeof g_base + 64];
    if (!formatReportName(name, sizeof name, g_base, year, month, day, int(secondsOfDay / 3600),
                          int(secondsOfDay / 60 % 60), int(secondsOfDay % 60)))
        return;
    // O_TRUNC replaces an existing report with the same name, that is, one from the same second.
    const int fd = ::open(name, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return;

    char line[512];
    Writer w{line, sizeof line};
    w.put("Crash report (text; not a minidump)\nsignal: ");
    w.putDecimal(sig);
    w.put(" (");
    w.put(signalName(sig));
    w.put(")\ncode: ");
    w.putDecimal(info ? info->si_code : 0);
    w.put("\nfault address: ");
    w.putHex(info ? reinterpret_cast<unsigned long long>(info->si_addr) : 0ULL);
    w.put("\nprocess: ");
    w.putDecimal(::getpid());
    w.put("\n\nbacktrace:\n");
    w.finish();
    writeText(fd, line);

    void *frames[64];
    const int count = backtrace(frames, 64);
    // Writes straight to the descriptor, whereas backtrace_symbols would allocate memory, which
    // may be unusable after a crash.
    backtrace_symbols_fd(frames, count, fd);

    writeText(fd, "\nmemory map:\n");
    copyFileInto(fd, "/proc/self/maps");
    ::close(fd);
}

// The signal is blocked while its handler runs, so the one raised here stays pending and takes
// effect when the handler returns.
void CrashDumpFilter(int sig, siginfo_t *info, void *)
{
    writeReport(sig, info);
    // SA_RESETHAND has put back the default action: die of the same signal.
    raise(sig);
}

} // namespace

// With base /opt/app the name looks like /opt/app-2024-3-5 9_4_7.dmp. On overflow the buffer still
// holds a shortened, terminated text, so callers must check the result.
bool formatReportName(char *out, std::size_t size, const char *base, int year, int month, int day,
                      int hour, int minute, int second)
{
    if (!out || size == 0)
        return false;
    Writer w{out, size};
    w.put(base);
    w.put('-');
    w.putDecimal(year);
    w.put('-');
    w.putDecimal(month);
    w.put('-');
    w.putDecimal(day);
    w.put(' ');
    w.putDecimal(hour);
    w.put('_');
    w.putDecimal(minute);
    w.put('_');
    w.putDecimal(second);
    w.put(".dmp");
    w.finish();
    return !w.overflow;
}

const char *executableBase()
{
    return g_base;
}

bool installCrashDumpFilter()
{
    if (g_installed)
        return true;
    // readlink adds no closing zero, so one byte is held back for it.
    const ssize_t n = ::readlink("/proc/self/exe", g_base, sizeof g_base - 1);
    if (n <= 0)
        return false;
    g_base[n] = 0;
    // Drop the extension of the file name, if it has one.
    char *slash = std::strrchr(g_base, '/');
    // Searching from the last slash ignores dots in directory names: /opt/v1.2/app stays whole and
    // /opt/app.bin loses ".bin". A dot right after the slash starts a hidden file's name and is
    // kept.
    char *dot = std::strrchr(slash ? slash : g_base, '.');
    if (dot && dot != slash + 1)
        *dot = 0;

    tzset();
    const std::time_t now = std::time(nullptr);
    struct tm local {};
    localtime_r(&now, &local);
    g_utcOffsetSeconds = local.tm_gmtoff;

    // The first backtrace() loads the unwinder; do it now, not in the handler.
    void *warmUp[1];
    backtrace(warmUp, 1);

    stack_t stack {};
    stack.ss_sp = g_alternateStack;
    stack.ss_size = sizeof g_alternateStack;
    // The alternate stack applies only to the thread that makes this call.
    sigaltstack(&stack, nullptr); // lets the handler run after a stack overflow

    struct sigaction action {};
    action.sa_sigaction = CrashDumpFilter;
    action.sa_flags = SA_SIGINFO | SA_RESETHAND | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    for (int i = 0; i < kSignalCount; ++i)
        if (sigaction(kSignals[i], &action, &g_previous[i]) != 0)
            return false;
    g_installed = true;
    return true;
}

void restorePreviousFilter()
{
    // Before an installation g_previous holds no saved handlers, and writing its zeroed entries
    // back would replace whatever is set.
    if (!g_installed)
        return;
    for (int i = 0; i < kSignalCount; ++i)
        sigaction(kSignals[i], &g_previous[i], nullptr);
    g_installed = false;
}

} // namespace crashreport
