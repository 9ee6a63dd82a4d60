#pragma once
// Reads one XML resource file, already in memory, into a resource store. The parser is
// forgiving: it drops what it cannot use and reports every problem as one line with the line
// number, without stopping (only an unsupported declaration ends the file early). It does not
// resynchronise after an unexpected text, so one mistake can cost the elements after it.
//
// Messages go to "xml-log.txt" beside the application (program variant) or to the debugger
// output (plug-in variant). At most kMaxMessagesPerFile are written per file; when there were
// more, one last line says how many were left out. Exceptions (the log cannot be written, out
// of memory) end the parse and reach the caller; what was stored until then stays.
#include "framework/core/CString.h"
#include "framework/resources/XObject.h"
#include "framework/resources/XResourceData.h"
#include "framework/resources/XScanner.h"

#if !FW_PLUGIN
#include "framework/program/CLogFile.h"
#endif

class XResourceParser : public XScanner {
public:
    static constexpr long kMaxMessagesPerFile = 20;

    XResourceParser();
    ~XResourceParser();
    XResourceParser(XResourceParser const&) = delete;
    XResourceParser& operator=(XResourceParser const&) = delete;

    // Parses length bytes of a resource file into data.
    void ParseText(XResourceData& data, unsigned char const* bytes, long length);

    // One operation per element, each called just after the element's start tag. Each loops
    // over tokens until it meets its own name again, which it takes as its end tag.
    void ParseResources(XResourceData& data);
    void ParseStrings(XResourceData& data);
    void ParseMenuBar(XResourceData& data);
    void ParseMenus(XResourceData& data);
    void ParseMenu(XMenu& menu);
    void ParseMenuItems(XMenu& menu);
    void ParseWindows(XResourceData& data);
    void ParseWindow(XWindow& window);
    void ParseControls(XWindow& window);
    void ParseControl(XControl& control);

    // Reads the next tag and its attribute text; reports expected as missing when the tag
    // read is another one.
    void StripNextToken(CString const& expected);

    void LogError(CString const& message);
    void LogBadToken(CString const& token);
    void LogMissingToken(CString const& token);

private:
    // The next token and its attribute text; false at the end of the input and at the end
    // tag named own.
    bool NextChild(char const* own, Span& token, Span& attributes);
    // Element text, cleaned for display, followed by the element's end tag.
    CString ReadText(char const* tag);
    // Cleaned element text as the store keeps it: a text that is not valid Unicode is reported
    // and kept with U+FFFD in place of each bad unit.
    CString StoredCleanText(CString text);
    // StripNextToken for one of the vocabulary's names.
    void StripNextToken(char const* expected);
    // Whether a name can key a table of the store: not empty, and valid Unicode (a name that
    // is not is reported as an invalid token).
    bool IsUsableKey(CString const& name);
    // An element's number followed by its end tag.
    long ReadNumber(char const* tag);
    // The command code of a four-byte name; 0 (reported unless empty) for other lengths.
    unsigned long ReadCommand(CString const& name);
    void ParseFile(XResourceData& data, unsigned char const* bytes, long length);
    void WriteMessage(char const* format, CString const& text);

    long mWritten = 0;
    long mUnwritten = 0;

#if !FW_PLUGIN
    CLogFile mLog;
#endif
};
