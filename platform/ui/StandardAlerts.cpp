// Standard alerts: texts and buttons gathered at creation, shown when run, through scripted
// answers, the desktop or the terminal; every alert can be written to a JSON-lines transcript.
#include "carbon/Dialogs.h"
#include "carbon/MacErrors.h"
#include "ui/AlertPresenter.h"
#include "ui/StandardLabels.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <optional>
#include <string>
#include <vector>

using platform::ui::AlertContent;

// What a DialogRef points to. CreateStandardAlert allocates it with its own copies of the texts,
// and RunStandardAlert deletes it, so each alert can be run once.
struct OpaqueDialogPtr {
    AlertContent content;
    // Empty when answers are not scripted; RunStandardAlert then has to present the alert.
    std::optional<int> scriptedAnswer;
};

namespace {

// Scripted answers, re-read whenever the variable changes.
struct ScriptedAnswers {
    // The value that items was parsed from, kept to notice a change.
    std::string source;
    // 1 or 2 for a button, 0 for an item that is neither.
    std::vector<int> items;
    size_t next = 0;
};

struct AlertState {
    bool soundPending = false; // AlertSoundPlay was called since the last alert was made
    bool lastAnswered = false; // the last alert made got an answer
    ScriptedAnswers answers;
};

// The platform's thread only (docs/platform.md, "Threads").
AlertState& State()
{
    // Never deleted, so the state can still be used while static objects are being destroyed at
    // exit.
    static auto* state = new AlertState;
    return *state;
}

// Converts in two passes: the first has no buffer and only counts the bytes, the second fills a
// string of that size. The length in UTF-16 units would not do, since one unit can take up to
// three bytes.
std::string Utf8(CFStringRef s)
{
    CFIndex length = CFStringGetLength(s);
    CFIndex needed = 0;
    CFStringGetBytes(s, CFRangeMake(0, length), kCFStringEncodingUTF8, '?', false, nullptr, 0, &needed);
    std::string out(static_cast<size_t>(needed), '\0');
    CFStringGetBytes(s, CFRangeMake(0, length), kCFStringEncodingUTF8, '?', false,
                     reinterpret_cast<UInt8*>(out.data()), needed, &needed);
    out.resize(static_cast<size_t>(needed));
    return out;
}

bool IsStandardLabel(CFStringRef s)
{
    // Compares the reference, not the text: a caller's own string that happens to read the same is
    // not taken for the standard label.
    return s == kAlertDefaultOKText;
}

// Whether answers are scripted, and if so the next one (nothing when they are used up).
bool NextScriptedAnswer(std::optional<int>& answer)
{
    // A variable that is set but empty still means scripted, with no answers to give, so alerts
    // are then refused instead of shown.
    char const* value = std::getenv("PLATFORM_ALERT_ANSWERS");
    if (value == nullptr)
        return false;
    ScriptedAnswers& answers = State().answers;
    // While the value stays the same, the answers go on from where the last alert left off; a new
    // value starts again at its first item.
    if (answers.source != value) {
        answers = ScriptedAnswers{value, {}, 0};
        std::string item;
        // The loop also handles the terminating null, because the last item has no comma after it.
        // Spaces are dropped, so "1, 2" gives 1 and 2, and "1,,2" gives 1, 0 and 2.
        for (char const* p = value;; ++p) {
            if (*p == ',' || *p == '\0') {
                answers.items.push_back(item == "1" ? 1 : item == "2" ? 2 : 0);
                item.clear();
                if (*p == '\0')
                    break;
            } else if (*p != ' ') {
                item.push_back(*p);
            }
        }
        // Splitting an empty value yields a single 0; it is removed so that the list is truly
        // empty.
        if (answers.items.size() == 1 && value[0] == '\0')
            answers.items.clear();
    }
    // When the answers are used up, answer is left as it was and the result is still true, which
    // tells the caller not to fall back on a display or terminal.
    if (answers.next < answers.items.size())
        answer = answers.items[answers.next++];
    return true;
}

// An alert that cannot be shown takes its pre-set answer; so that a program run with nowhere to
// show it does not end in silence, one line on stderr says which alert and why.
void ReportUnshown(AlertContent const& alert, bool scripted)
{
    std::string message;
    // Line breaks and other control characters become spaces, which keeps the report on one line.
    for (char c : alert.message)
        message += static_cast<unsigned char>(c) < 0x20 || c == 0x7F ? ' ' : c;
    std::fprintf(stderr, "%s: cannot show the alert \"%s\": %s\n", program_invocation_short_name, message.c_str(),
                 scripted ? "no scripted answer is left for it (PLATFORM_ALERT_ANSWERS)"
                          : "there is no display, no terminal and no scripted answer; run it on the desktop "
                            "or in a terminal");
}

std::string JsonString(std::string const& text)
{
    std::string out = "\"";
    // Read as unsigned so that the bytes of multibyte UTF-8 characters, 0x80 and up, do not turn
    // negative and fall under the control character test; they are copied as they are.
    for (unsigned char c : text) {
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (c < 0x20 || c == 0x7F) {
                char buffer[8];
                std::snprintf(buffer, sizeof buffer, "\\u%04x", c);
                out += buffer;
            } else {
                out.push_back(static_cast<char>(c));
            }
        }
    }
    return out + "\"";
}

std::string JsonOptional(std::optional<std::string> const& text)
{
    // The bare word null tells an absent text from an empty one, which is written as a pair of
    // quotes.
    return text ? JsonString(*text) : "null";
}

void Transcribe(AlertContent const& alert, std::optional<int> answer)
{
    char const* path = std::getenv("PLATFORM_ALERT_LOG");
    if (path == nullptr || *path == '\0')
        return;
    static char const* const kKinds[] = {"stop", "note", "caution", "plain"};
    // The mask keeps the index within the four names; kind 2 gives "caution".
    std::string line = "{\"kind\": \"" + std::string(kKinds[alert.kind & 3]) + "\"";
    line += ", \"message\": " + JsonString(alert.message);
    line += ", \"explanation\": " + JsonOptional(alert.explanation);
    line += ", \"ok\": " + JsonString(alert.ok);
    line += ", \"cancel\": " + JsonOptional(alert.cancel);
    line += std::string(", \"movable\": ") + (alert.movable ? "true" : "false");
    line += std::string(", \"sound\": ") + (alert.sound ? "true" : "false");
    line += ", \"answer\": " + (answer ? std::to_string(*answer) : std::string("null")) + "}\n";
    // Opened and closed for each alert, so a line is in the file before the program goes on. If
    // the file cannot be opened, the alert's result is unaffected.
    if (FILE* log = std::fopen(path, "a")) {
        std::fputs(line.c_str(), log);
        std::fclose(log);
    }
}

} // namespace

OSStatus GetStandardAlertDefaultParams(AlertStdCFStringAlertParamPtr param, UInt32 version)
{
    if (param == nullptr || version != kStdCFStringAlertVersionOne)
        return paramErr;
    *param = AlertStdCFStringAlertParamRec{};
    param->version = version;
    param->movable = false;
    param->helpButton = false;
    param->defaultText = kAlertDefaultOKText;
    param->cancelText = nullptr;
    param->otherText = nullptr;
    param->defaultButton = kAlertStdAlertOKButton;
    // Zero means no cancel button: CreateStandardAlert adds one only when this names the cancel
    // button and a text is given as well.
    param->cancelButton = 0;
    param->position = kWindowDefaultPosition;
    param->flags = 0;
    return noErr;
}

void AlertSoundPlay(void)
{
    // Only noted here; the next alert made takes the flag over and clears it.
    State().soundPending = true;
}

// Gathers the texts and takes the scripted answer now, so answers go to alerts in the order they
// are made, not the order they are run. An alert that could not be answered is refused here, and
// the caller gets no reference.
OSStatus CreateStandardAlert(AlertType alertType, CFStringRef error, CFStringRef explanation,
                             AlertStdCFStringAlertParamRec const* param, DialogRef* outAlert)
{
    if (outAlert == nullptr)
        return paramErr;
    *outAlert = nullptr;
    // Cleared before the arguments are checked, so an alert refused for them also counts as
    // unanswered.
    State().lastAnswered = false;
    if (error == nullptr || alertType < kAlertStopAlert || alertType > kAlertPlainAlert)
        return paramErr;

    AlertStdCFStringAlertParamRec defaults;
    if (OSStatus err = GetStandardAlertDefaultParams(&defaults, kStdCFStringAlertVersionOne))
        return err;
    if (param == nullptr)
        param = &defaults;

    AlertContent content;
    content.kind = alertType;
    content.message = Utf8(error);
    if (explanation)
        content.explanation = Utf8(explanation);
    // Both a null text and the standard marker give the platform's own label; other strings are
    // used as they are.
    content.ok = param->defaultText == nullptr || IsStandardLabel(param->defaultText) ? platform::ui::StandardOKLabel()
                                                                                        : Utf8(param->defaultText);
    if (param->cancelButton == kAlertStdAlertCancelButton && param->cancelText != nullptr)
        content.cancel = IsStandardLabel(param->cancelText) ? platform::ui::StandardCancelLabel() : Utf8(param->cancelText);
    content.movable = param->movable;
    // The sound belongs to this one alert, even if it is refused below. A call that failed on its
    // arguments has returned already and leaves the flag for the next.
    content.sound = State().soundPending;
    State().soundPending = false;

    std::optional<int> scripted;
    // This uses up an answer even when the alert turns out not to fit it.
    bool const isScripted = NextScriptedAnswer(scripted);
    // A scripted answer must name a button the alert has.
    bool const answerable = scripted && (*scripted == 1 || (*scripted == 2 && content.cancel));
    // Without scripted answers the alert needs somewhere to be shown: a display or a terminal.
    bool const showable =
        isScripted ? answerable : platform::ui::DesktopAvailable() || platform::ui::TerminalAvailable();
    // An answer of 2 for an alert without a cancel button ends here, as does a 0 or a script that
    // has run out. The alert is written to the transcript now, with a null answer, because it will
    // never reach RunStandardAlert.
    if (!showable) {
        Transcribe(content, std::nullopt);
        ReportUnshown(content, isScripted);
        return kAlertCannotBeShownErr;
    }
    auto* alert = new (std::nothrow) OpaqueDialogPtr{content, isScripted ? scripted : std::nullopt};
    if (!alert)
        return memFullErr;
    *outAlert = alert;
    return noErr;
}

OSStatus RunStandardAlert(DialogRef inAlert, ModalFilterUPP, DialogItemIndex* outItemHit)
{
    if (inAlert == nullptr)
        return paramErr;
    // A scripted answer skips both presenters.
    std::optional<int> answer = inAlert->scriptedAnswer;
    if (!answer && platform::ui::DesktopAvailable())
        answer = platform::ui::PresentOnDesktop(inAlert->content);
    // The terminal is tried when there is no desktop and also when the desktop was there but could
    // not show the alert.
    if (!answer)
        answer = platform::ui::PresentOnTerminal(inAlert->content);
    Transcribe(inAlert->content, answer);
    // Scripted is false here because CreateStandardAlert lets a scripted alert through only with a
    // usable answer.
    if (!answer)
        ReportUnshown(inAlert->content, false);
    // Deleted whether or not there was an answer, after the last use of its content; the caller's
    // reference is invalid from here on.
    delete inAlert;
    State().lastAnswered = answer.has_value();
    if (!answer)
        return kAlertCannotBeShownErr;
    // Written only on success, so after an error the caller's variable keeps its old value.
    if (outItemHit)
        *outItemHit = static_cast<DialogItemIndex>(*answer);
    return noErr;
}

Boolean PlatformLastAlertAnswered()
{
    return State().lastAnswered;
}
