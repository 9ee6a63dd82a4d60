/*
 * Reads an XML resource file in one forward pass and puts its strings, menus, menu bar and windows
 * into an XResourceData. Each nesting level has its own method, which takes tags from NextChild
 * until its element closes and either reads a value or hands over to the next level. They share
 * the scanner's position, so a method has to consume its closing tag before it returns. Mistakes
 * are logged and the pass goes on, except that an unsupported XML declaration ends it. Records are
 * stored as they are completed, so an early end keeps what came before.
 */
#include "framework/resources/XResourceParser.h"

#include "framework/resources/StoredText.h"
#include "framework/resources/XMLTags.h"

#include <cstring>

#if FW_PLUGIN
#include "framework/system/dprintf.h"
#endif

#if FW_PLUGIN
XResourceParser::XResourceParser() = default;
#else
XResourceParser::XResourceParser() : mLog(CString("xml-log.txt")) {}
#endif

XResourceParser::~XResourceParser() = default;

void XResourceParser::ParseText(XResourceData& data, unsigned char const* bytes, long length)
{
    ParseFile(data, bytes, length);
    // One line stands for the messages past the limit, so that a file of nothing but mistakes
    // costs a few lines, not one per mistake.
    if (mUnwritten > 0) {
#if FW_PLUGIN
        dprintf("%ld more messages not written", mUnwritten);
#else
        mLog.WriteMessage("%ld more messages not written", mUnwritten);
#endif
    }
}

// Returns normally even when it refuses the declaration; the log is the one sign of it. The
// version and encoding are tested only when a declaration is present, so a file without one is
// read as it stands.
void XResourceParser::ParseFile(XResourceData& data, unsigned char const* bytes, long length)
{
    SetData(bytes, length);
    GetUntilChar('<');
    for (;;) {
        Span const token = NextTokenSpan();
        if (token.Length() == 0)
            return;
        Span const attributes = TagContentsSpan();
        if (token.Is(kXMLTag)) {
            if (!AttributeValue(attributes, kVersionTag).Is("1.0")) {
                LogError(CString("only support xml version 1.0"));
                return;
            }
            if (!AttributeValue(attributes, kEncodingTag).Is("UTF-8")) {
                LogError(CString("only support UTF-8 encoding"));
                return;
            }
        } else if (token.Is(kResourceListTag)) {
            ParseResources(data);
        } else {
            LogBadToken(token.ToString());
        }
    }
}

// Reads one whole tag, its name and then the rest, and tells whether it is a child of the element
// own. The closing tag is recognised by having the element's own name, so an element cannot
// directly contain another of the same name: the inner one would end the outer loop. The rest of
// the tag is read before the comparison, so that the closing tag too is consumed.
bool XResourceParser::NextChild(char const* own, Span& token, Span& attributes)
{
    token = NextTokenSpan();
    if (token.Length() == 0)
        return false;
    attributes = TagContentsSpan();
    return !token.Is(own);
}

// An unknown element is not skipped as a whole. Its name is logged, and the tags inside it are
// then read at this level, where they are logged in turn or, if known here, acted on. The other
// loops over NextChild behave the same way.
void XResourceParser::ParseResources(XResourceData& data)
{
    Span token, attributes;
    while (NextChild(kResourceListTag, token, attributes)) {
        if (token.Is(kStringListTag))
            ParseStrings(data);
        else if (token.Is(kMenuBarTag))
            ParseMenuBar(data);
        else if (token.Is(kMenuListTag))
            ParseMenus(data);
        else if (token.Is(kWindowListTag))
            ParseWindows(data);
        else
            LogBadToken(token.ToString());
    }
}

void XResourceParser::ParseStrings(XResourceData& data)
{
    Span token, attributes;
    while (NextChild(kStringListTag, token, attributes)) {
        if (token.Is(kStringTag)) {
            CString name = AttributeValue(attributes, kNameTag).ToString();
            // Tested before the text is read, so that a message gives the line of the string's
            // opening tag. The text is read even for a bad name, to get past the closing tag.
            bool const usable = IsUsableKey(name);
            CString text = ReadText(kStringTag);
            if (usable)
                data.AddString(name, text);
        } else {
            LogBadToken(token.ToString());
        }
    }
}

void XResourceParser::ParseMenuBar(XResourceData& data)
{
    Span token, attributes;
    while (NextChild(kMenuBarTag, token, attributes)) {
        // An entry here is a single tag that carries just a name, with no content or closing tag
        // to read. The menu itself is defined in the menu list.
        if (token.Is(kMenuTag)) {
            CString name = AttributeValue(attributes, kNameTag).ToString();
            if (IsUsableKey(name))
                data.AddMenuToMenuBar(name);
        } else {
            LogBadToken(token.ToString());
        }
    }
}

void XResourceParser::ParseMenus(XResourceData& data)
{
    Span token, attributes;
    while (NextChild(kMenuListTag, token, attributes)) {
        if (token.Is(kMenuTag)) {
            CString name = AttributeValue(attributes, kNameTag).ToString();
            // No message is logged for a menu without a name, and its content is not read by
            // ParseMenu.
            if (name.GetLength() == 0)
                continue;
            // A menu under a bad name is read all the same, so that the parse stays in step.
            bool const usable = IsUsableKey(name);
            XMenu menu;
            menu.name = name;
            menu.attributes = attributes.ToString();
            ParseMenu(menu);
            if (usable)
                data.AddMenu(menu);
        } else {
            LogBadToken(token.ToString());
        }
    }
}

void XResourceParser::ParseMenu(XMenu& menu)
{
    Span token, attributes;
    while (NextChild(kMenuTag, token, attributes)) {
        if (token.Is(kTitleTag))
            menu.title = ReadText(kTitleTag);
        else if (token.Is(kItemListTag))
            ParseMenuItems(menu);
        else
            LogBadToken(token.ToString());
    }
}

void XResourceParser::ParseMenuItems(XMenu& menu)
{
    Span token, attributes;
    while (NextChild(kItemListTag, token, attributes)) {
        // An item is read to its closing tag before its platform is tested; leaving earlier would
        // make the next tag read the wrong one.
        if (token.Is(kItemTag)) {
            XMenuItem item;
            item.name = AttributeValue(attributes, kNameTag).ToString();
            item.attributes = attributes.ToString();
            item.key = AttributeValue(attributes, kKeyTag).ToString();
            item.title = StoredCleanText(CleanSpan(TagDataSpan()));
            item.command = ReadCommand(item.name);
            // Reported only: the item keeps its key and is still added.
            if (item.key.GetLength() > 1)
                LogError(CString("key cannot be greater than 1 character in length"));
            StripNextToken(kItemTag);
            if (item.IsValidPlatform())
                menu.items.push_back(item);
        } else if (token.Is(kDividerTag)) {
            // A divider is one tag without content, so no closing tag is stripped. It can be
            // limited to a platform like an item.
            XMenuItem divider;
            divider.attributes = attributes.ToString();
            divider.divider = 1;
            if (divider.IsValidPlatform())
                menu.items.push_back(divider);
        } else {
            LogBadToken(token.ToString());
        }
    }
}

void XResourceParser::ParseWindows(XResourceData& data)
{
    Span token, attributes;
    while (NextChild(kWindowListTag, token, attributes)) {
        if (token.Is(kWindowTag)) {
            XWindow window;
            window.name = AttributeValue(attributes, kNameTag).ToString();
            // Has to be set before the GetBooleanAttribute calls below, which look the values up
            // in this text.
            window.attributes = attributes.ToString();
            window.kind = AttributeValue(attributes, kKindTag).ToString();
            if (window.name.GetLength() == 0) {
                LogError(CString("window name cannot be empty"));
                continue;
            }
            if (window.kind.GetLength() == 0) {
                LogError(CString("window kind cannot be empty"));
                continue;
            }
            window.closeBox = window.GetBooleanAttribute(CString(kCloseBoxTag), 1);
            window.toolbar = window.GetBooleanAttribute(CString(kToolbarTag), 0);
            window.center = window.GetBooleanAttribute(CString(kCenterTag), 0);
            window.resizable = window.GetBooleanAttribute(CString(kResizableTag), 0);
            // The name is not empty here, so a false answer means invalid Unicode, which
            // IsUsableKey has logged. The window is still read to its end, then dropped.
            bool const usable = IsUsableKey(window.name);
            ParseWindow(window);
            if (usable)
                data.AddWindow(window);
        } else {
            LogBadToken(token.ToString());
        }
    }
}

// The children may come in any order, and those left out keep the defaults of XWindow. A repeated
// title or number replaces the earlier one, while a second control list adds to the first.
void XResourceParser::ParseWindow(XWindow& window)
{
    Span token, attributes;
    while (NextChild(kWindowTag, token, attributes)) {
        if (token.Is(kTitleTag))
            window.title = ReadText(kTitleTag);
        else if (token.Is(kLeftTag))
            window.left = ReadNumber(kLeftTag);
        else if (token.Is(kTopTag))
            window.top = ReadNumber(kTopTag);
        else if (token.Is(kWidthTag))
            window.width = ReadNumber(kWidthTag);
        else if (token.Is(kHeightTag))
            window.height = ReadNumber(kHeightTag);
        else if (token.Is(kControlListTag))
            ParseControls(window);
        else
            LogBadToken(token.ToString());
    }
}

void XResourceParser::ParseControls(XWindow& window)
{
    Span token, attributes;
    while (NextChild(kControlListTag, token, attributes)) {
        if (token.Is(kControlTag)) {
            XControl control;
            control.kind = AttributeValue(attributes, kKindTag).ToString();
            if (control.kind.GetLength() == 0) {
                LogError(CString("control kind cannot be empty"));
                continue;
            }
            // Not put through IsUsableKey: controls are kept in a list in file order, not in a
            // table ordered by name.
            control.name = AttributeValue(attributes, kNameTag).ToString();
            control.attributes = attributes.ToString();
            control.command = ReadCommand(control.name);
            control.visible = control.GetBooleanAttribute(CString(kVisibleTag), 1);
            control.active = control.GetBooleanAttribute(CString(kActiveTag), 1);
            ParseControl(control);
            window.controls.push_back(control);
        } else {
            LogBadToken(token.ToString());
        }
    }
}

void XResourceParser::ParseControl(XControl& control)
{
    Span token, attributes;
    while (NextChild(kControlTag, token, attributes)) {
        if (token.Is(kTitleTag))
            control.title = ReadText(kTitleTag);
        else if (token.Is(kLeftTag))
            control.left = ReadNumber(kLeftTag);
        else if (token.Is(kTopTag))
            control.top = ReadNumber(kTopTag);
        else if (token.Is(kWidthTag))
            control.width = ReadNumber(kWidthTag);
        else if (token.Is(kHeightTag))
            control.height = ReadNumber(kHeightTag);
        else if (token.Is(kTitleWidthTag))
            control.titleWidth = ReadNumber(kTitleWidthTag);
        else if (token.Is(kHOffsetTag))
            control.horizontalOffset = ReadNumber(kHOffsetTag);
        else if (token.Is(kVOffsetTag))
            control.verticalOffset = ReadNumber(kVOffsetTag);
        else if (token.Is(kDataTag))
            control.data = GetUntilTag(CString(kDataTag));
        else
            LogBadToken(token.ToString());
    }
}

// Makes text fit for the store, logging only a real loss. The halves D83D and DE00, written as two
// references, become the one character U+1F600 and nothing is logged; D83D alone becomes U+FFFD
// and is logged.
CString XResourceParser::StoredCleanText(CString text)
{
    if (IsStorableText(text))
        return text;
    // Not a mistake when two halves made one character: then nothing is replaced.
    bool replaced = false;
    text = StorableText(text, &replaced);
    if (replaced)
        LogError(CString("text must be valid Unicode"));
    return text;
}

// Logs a name that is not valid Unicode, so call it once per name. An empty name is refused
// without a message. The logged form comes from LoggableText, because the name as it stands has no
// platform string.
bool XResourceParser::IsUsableKey(CString const& name)
{
    if (name.GetLength() == 0)
        return false;
    if (IsStorableText(name))
        return true;
    LogBadToken(LoggableText(name));
    return false;
}

// Call it right after the opening tag has been read. The Unicode test comes after CleanSpan, since
// character references can themselves leave surrogate halves.
CString XResourceParser::ReadText(char const* tag)
{
    CString text = StoredCleanText(CleanSpan(TagDataSpan()));
    StripNextToken(tag);
    return text;
}

long XResourceParser::ReadNumber(char const* tag)
{
    long const number = TagDataSpan().ToString().GetNumber();
    StripNextToken(tag);
    return number;
}

// A name of four bytes such as "quit" becomes the command through GetOSType. "close" has five, so
// it is logged and gives 0; an empty name gives 0 without a message.
unsigned long XResourceParser::ReadCommand(CString const& name)
{
    if (name.GetLength() == 4)
        return name.GetOSType();
    if (name.GetLength() > 0)
        LogError(CString("name must be 4 characters in length"));
    return 0;
}

void XResourceParser::StripNextToken(CString const& expected)
{
    if (!NextTokenSpan().Equals({expected.GetText(), expected.GetText() + expected.GetLength()}))
        LogMissingToken(expected);
    TagContentsSpan();
}

// Consumes the next tag whether or not it is the expected one. If a closing tag is missing, the
// tag found in its place is therefore lost, and parsing goes on behind it.
void XResourceParser::StripNextToken(char const* expected)
{
    if (!NextTokenSpan().Is(expected))
        LogMissingToken(CString(expected));
    // The result is dropped, but the call is needed to move past the rest of the tag.
    TagContentsSpan();
}

void XResourceParser::LogError(CString const& message)
{
    WriteMessage("error = '%s', line %d", message);
}

void XResourceParser::LogBadToken(CString const& token)
{
    WriteMessage("invalid token = '%s', line %d", token);
}

void XResourceParser::LogMissingToken(CString const& token)
{
    WriteMessage("missing token = '%s', line %d", token);
}

// The format must hold "%s" and then "%d", matching the order of the arguments below. Text from
// the file is passed as an argument, never as the format, so a percent sign in it does no harm.
void XResourceParser::WriteMessage(char const* format, CString const& text)
{
    // Errors, bad tokens and missing tokens share one limit. Past it they are only counted, and
    // ParseText reports the count at the end.
    if (mWritten >= kMaxMessagesPerFile) {
        ++mUnwritten;
        return;
    }
    ++mWritten;
    int const line = static_cast<int>(GetLine());
#if FW_PLUGIN
    dprintf(format, text.GetCString(), line);
#else
    mLog.WriteMessage(format, text.GetCString(), line);
#endif
}
