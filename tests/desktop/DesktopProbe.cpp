// A small program for the desktop tests that calls the platform's desktop operations the way a
// deliverable does, one per run:
//   desktop_probe alert KIND MESSAGE EXPLANATION OK CANCEL fixed|movable [sound] [cursor N]
//     (KIND stop, note or caution; "-" for no explanation, the standard OK label or no cancel
//     button; ":standard" for the standard Cancel label)
//     prints "answer N" or "error E"
//   desktop_probe show PATH        prints "route N" or "error E"
//   desktop_probe open APP DOC     opens DOC with the application APP through Launch Services;
//                                  prints "opened" or "error E"
//   desktop_probe available        prints "yes" or "no"
#include <carbon/Carbon.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

CFStringRef Text(char const* s)
{
    return CFStringCreateWithCString(nullptr, s, kCFStringEncodingUTF8);
}

bool Given(char const* s)
{
    return std::strcmp(s, "-") != 0;
}

int Alert(int argc, char** argv)
{
    if (argc < 8)
        return 2;
    AlertType type = std::strcmp(argv[2], "stop") == 0      ? kAlertStopAlert
                     : std::strcmp(argv[2], "caution") == 0 ? kAlertCautionAlert
                                                            : kAlertNoteAlert;
    AlertStdCFStringAlertParamRec params;
    OSStatus err = GetStandardAlertDefaultParams(&params, kStdCFStringAlertVersionOne);
    if (err != noErr) {
        std::printf("error %d\n", int(err));
        return 0;
    }
    params.movable = std::strcmp(argv[7], "movable") == 0;
    CFStringRef ok = Given(argv[5]) ? Text(argv[5]) : nullptr;
    bool const standardCancel = std::strcmp(argv[6], ":standard") == 0;
    CFStringRef cancel = Given(argv[6]) && !standardCancel ? Text(argv[6]) : nullptr;
    if (ok)
        params.defaultText = ok;
    if (std::strcmp(argv[6], "-") != 0) {
        params.cancelButton = kAlertStdAlertCancelButton;
        params.cancelText = standardCancel ? kAlertDefaultCancelText : cancel;
    }
    for (int n = 8; n < argc; ++n) {
        if (std::strcmp(argv[n], "sound") == 0)
            AlertSoundPlay();
        else if (std::strcmp(argv[n], "cursor") == 0 && n + 1 < argc &&
                 SetThemeCursor(ThemeCursor(std::atoi(argv[++n]))) != noErr)
            std::printf("cursor error\n");
    }
    CFStringRef message = Text(argv[3]);
    CFStringRef explanation = Given(argv[4]) ? Text(argv[4]) : nullptr;
    DialogRef alert = nullptr;
    err = CreateStandardAlert(type, message, explanation, &params, &alert);
    DialogItemIndex hit = 0;
    if (err == noErr)
        err = RunStandardAlert(alert, nullptr, &hit);
    if (err == noErr)
        std::printf("answer %d\n", int(hit));
    else
        std::printf("error %d\n", int(err));
    for (CFStringRef s : {ok, cancel, message, explanation}) {
        if (s)
            CFRelease(s);
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc >= 2 && std::strcmp(argv[1], "alert") == 0)
        return Alert(argc, argv);
    if (argc == 3 && std::strcmp(argv[1], "show") == 0) {
        UInt32 route = 0;
        OSStatus err = PlatformDesktopShowFolder(argv[2], &route);
        if (err == noErr)
            std::printf("route %u\n", unsigned(route));
        else
            std::printf("error %d\n", int(err));
        return 0;
    }
    if (argc == 4 && std::strcmp(argv[1], "open") == 0) {
        FSRef app, doc;
        OSStatus err = FSPathMakeRef(reinterpret_cast<UInt8 const*>(argv[2]), &app, nullptr);
        if (err == noErr)
            err = FSPathMakeRef(reinterpret_cast<UInt8 const*>(argv[3]), &doc, nullptr);
        LSLaunchFSRefSpec spec = {&app, 1, &doc, nullptr, kLSLaunchDefaults, nullptr};
        if (err == noErr)
            err = LSOpenFromRefSpec(&spec, nullptr);
        if (err == noErr)
            std::puts("opened");
        else
            std::printf("error %d\n", int(err));
        return 0;
    }
    if (argc == 2 && std::strcmp(argv[1], "available") == 0) {
        std::puts(PlatformDesktopAvailable() ? "yes" : "no");
        return 0;
    }
    std::fputs("usage: desktop_probe alert|show|open|available ...\n", stderr);
    return 2;
}
