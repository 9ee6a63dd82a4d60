// The standard alert as a prompt on the controlling terminal.
#include "ui/AlertPresenter.h"
#include "ui/StandardLabels.h"

#include "carbon/MacErrors.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <string>

namespace platform::ui {
namespace {

// Texts reach the terminal without control characters: they are shown escaped.
std::string Printable(std::string const& text)
{
    std::string out;
    for (unsigned char c : text) {
        // Further lines are indented to stand under the alert; "\r\n" gives two breaks.
        if (c == '\n' || c == '\r') {
            out += "\n    ";
        } else if (c < 0x20 || c == 0x7F) {
            char buffer[8];
            std::snprintf(buffer, sizeof buffer, "\\x%02X", c);
            out += buffer;
        } else {
            out.push_back(static_cast<char>(c));
        }
    }
    return out;
}

// ioErr when the terminal takes less than the whole text.
[[nodiscard]] OSErr WriteAll(int fd, std::string const& text)
{
    size_t done = 0;
    while (done < text.size()) {
        ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n <= 0)
            return ioErr;
        done += static_cast<size_t>(n);
    }
    return noErr;
}

// One line from the terminal; eofErr at end of input or on error before any of it.
[[nodiscard]] OSErr ReadLine(int fd, std::string& line)
{
    line.clear();
    char c;
    for (;;) {
        ssize_t n = read(fd, &c, 1);
        if (n <= 0)
            return line.empty() ? OSErr(eofErr) : OSErr(noErr);
        if (c == '\n')
            return noErr;
        if (line.size() < 256)
            line.push_back(c);
    }
}

} // namespace

bool TerminalAvailable()
{
    // Opening fails when the process has no controlling terminal. The answer holds only for this
    // moment, so PresentOnTerminal checks its own open again.
    int fd = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return false;
    close(fd);
    return true;
}

std::optional<int> PresentOnTerminal(AlertContent const& alert)
{
    int fd = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;

    std::string text;
    if (alert.sound)
        text += "\a";
    text += "\n[" + TerminalAlertKind(alert.kind) + "] " + Printable(alert.message) + "\n";
    if (alert.explanation)
        text += "    " + Printable(*alert.explanation) + "\n";
    text += "    1) " + Printable(alert.ok);
    if (alert.cancel)
        text += "    2) " + Printable(*alert.cancel);
    text += "\n";
    std::string const prompt = TerminalAlertPrompt(alert.cancel.has_value());

    std::optional<int> answer;
    if (WriteAll(fd, text) == noErr) {
        std::string line;
        while (WriteAll(fd, prompt) == noErr) {
            if (ReadLine(fd, line) != noErr) {
                // End of input: the cancel button when there is one, else the only button.
                answer = alert.cancel ? 2 : 1;
                break;
            }
            if (line.empty() || line == "1") {
                answer = 1;
                break;
            }
            if (line == "2" && alert.cancel) {
                answer = 2;
                break;
            }
        }
    }
    close(fd);
    return answer;
}

} // namespace platform::ui
