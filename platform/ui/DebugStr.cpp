// DebugStr: debugger messages as lines in the debug log file or the system log.
#include "carbon/Debugging.h"
#include "carbon/MacErrors.h"

#include "text/MacRoman.h"
#include "text/Unicode.h"

#include <fcntl.h>
#include <syslog.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// The message in UTF-8 with control characters escaped.
std::string MessageText(ConstStr255Param message)
{
    // The first byte of the message is its length and the text follows it, so a zero byte inside
    // the text does not end it and at most 255 characters are read.
    std::u16string units = platform::text::DecodeMacRoman(message + 1, message[0]);
    std::u16string escaped;
    for (char16_t u : units) {
        char const* name = nullptr;
        switch (u) {
        case u'\r':
            name = "\\r";
            break;
        case u'\n':
            name = "\\n";
            break;
        case u'\t':
            name = "\\t";
            break;
        default:
            break;
        }
        // Declared outside the if because name may point into it until the copy loop below has
        // finished.
        char hex[8];
        // Control characters without a short name of their own are written in hexadecimal: 0x1B
        // becomes the four characters \x1B.
        if (!name && (u < 0x20 || u == 0x7F)) {
            std::snprintf(hex, sizeof hex, "\\x%02X", static_cast<unsigned>(u));
            name = hex;
        }
        if (name)
            for (char const* p = name; *p; ++p)
                escaped.push_back(static_cast<char16_t>(*p));
        else
            escaped.push_back(u);
    }
    std::string out;
    platform::text::EncodeUTF8(escaped.data(), escaped.size(), '?', out);
    return out;
}

// ioErr when the line cannot be appended whole.
[[nodiscard]] OSErr AppendLine(char const* path, std::string const& line)
{
    int fd = open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0)
        return ioErr;
    size_t written = 0;
    while (written < line.size()) {
        // A write may take only part of the line, so each round goes on from the first byte not
        // yet written.
        ssize_t n = write(fd, line.data() + written, line.size() - written);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        written += static_cast<size_t>(n);
    }
    close(fd);
    // A partly written line counts as a failure too, and DebugStr then sends the full text to the
    // system log.
    return written == line.size() ? OSErr(noErr) : OSErr(ioErr);
}

} // namespace

void DebugStr(ConstStr255Param debuggerMsg)
{
    if (!debuggerMsg)
        return;
    std::string text = MessageText(debuggerMsg);
    char const* logPath = std::getenv("PLATFORM_DEBUG_LOG");
    if (logPath && *logPath && AppendLine(logPath, text + "\n") == noErr)
        return;
    // Reached when no log file is named or the append failed. The fixed format keeps percent signs
    // in the message from being read as conversions.
    syslog(LOG_USER | LOG_DEBUG, "%s", text.c_str());
}
