#include "framework/resources/XResourceParser.h"

#include "framework/resources/StoredText.h"
#include "framework/resources/XMLTags.h"

#include <cstring>

#if FW_PLUGIN
#include "framework/system/dprintf.h"
#endif

namespace {

bool Is(CString const& token, char const* tag)
{
    size_t const n = std::strlen(tag);
    return static_cast<size_t>(token.GetLength()) == n && (n == 0 || std::memcmp(token.GetText(), tag, n) == 0);
}

} // namespace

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

void XResourceParser::ParseFile(XResourceData& data, unsigned char const* bytes, long length)
{
    SetData(bytes, length);
    GetUntilChar('<');
    for (;;) {
        CString token = GetNextToken();
        if (token.GetLength() == 0)
            return;
        CString attributes = GetTagContents();
        if (Is(token, kXMLTag)) {
            if (!Is(GetAttributeValue(attributes, CString(kVersionTag)), "1.0")) {
                LogError(CString("only support xml version 1.0"));
                return;
            }
            if (!Is(GetAttributeValue(attributes, CString(kEncodingTag)), "UTF-8")) {
                LogError(CString("only support UTF-8 encoding"));
                return;
            }
        } else if (Is(token, kResourceListTag)) {
            ParseResources(data);
        } else {
            LogBadToken(token);
        }
    }
}

bool XResourceParser::NextChild(char const* own, CString& token, CString& attributes)
{
    token = GetNextToken();
    if (token.GetLength() == 0)
        return false;
    attributes = GetTagContents();
    return !Is(token, own);
}

void XResourceParser::ParseResources(XResourceData& data)
{
    CString token, attributes;
    while (NextChild(kResourceListTag, token, attributes)) {
        if (Is(token, kStringListTag))
            ParseStrings(data);
        else if (Is(token, kMenuBarTag))
            ParseMenuBar(data);
        else if (Is(token, kMenuListTag))
            ParseMenus(data);
        else if (Is(token, kWindowListTag))
            ParseWindows(data);
        else
            LogBadToken(token);
    }
}

void XResourceParser::ParseStrings(XResourceData& data)
{
    CString token, attributes;
    while (NextChild(kStringListTag, token, attributes)) {
        if (Is(token, kStringTag)) {
            CString name = GetAttributeValue(attributes, CString(kNameTag));
            bool const usable = IsUsableKey(name);
            CString text = ReadText(kStringTag);
            if (usable)
                data.AddString(name, text);
        } else {
            LogBadToken(token);
        }
    }
}

void XResourceParser::ParseMenuBar(XResourceData& data)
{
    CString token, attributes;
    while (NextChild(kMenuBarTag, token, attributes)) {
        if (Is(token, kMenuTag)) {
            CString name = GetAttributeValue(attributes, CString(kNameTag));
            if (IsUsableKey(name))
                data.AddMenuToMenuBar(name);
        } else {
            LogBadToken(token);
        }
    }
}

void XResourceParser::ParseMenus(XResourceData& data)
{
    CString token, attributes;
    while (NextChild(kMenuListTag, token, attributes)) {
        if (Is(token, kMenuTag)) {
            CString name = GetAttributeValue(attributes, CString(kNameTag));
            if (name.GetLength() == 0)
                continue;
            // A menu under a bad name is read all the same, so that the parse stays in step.
            bool const usable = IsUsableKey(name);
            XMenu menu;
            menu.name = name;
            menu.attributes = attributes;
            ParseMenu(menu);
            if (usable)
                data.AddMenu(menu);
        } else {
            LogBadToken(token);
        }
    }
}

void XResourceParser::ParseMenu(XMenu& menu)
{
    CString token, attributes;
    while (NextChild(kMenuTag, token, attributes)) {
        if (Is(token, kTitleTag))
            menu.title = ReadText(kTitleTag);
        else if (Is(token, kItemListTag))
            ParseMenuItems(menu);
        else
            LogBadToken(token);
    }
}

void XResourceParser::ParseMenuItems(XMenu& menu)
{
    CString token, attributes;
    while (NextChild(kItemListTag, token, attributes)) {
        if (Is(token, kItemTag)) {
            XMenuItem item;
            item.name = GetAttributeValue(attributes, CString(kNameTag));
            item.attributes = attributes;
            item.key = GetAttributeValue(attributes, CString(kKeyTag));
            item.title = StoredCleanText(GetTagData());
            item.command = ReadCommand(item.name);
            if (item.key.GetLength() > 1)
                LogError(CString("key cannot be greater than 1 character in length"));
            StripNextToken(CString(kItemTag));
            if (item.IsValidPlatform())
                menu.items.push_back(item);
        } else if (Is(token, kDividerTag)) {
            XMenuItem divider;
            divider.attributes = attributes;
            divider.divider = 1;
            if (divider.IsValidPlatform())
                menu.items.push_back(divider);
        } else {
            LogBadToken(token);
        }
    }
}

void XResourceParser::ParseWindows(XResourceData& data)
{
    CString token, attributes;
    while (NextChild(kWindowListTag, token, attributes)) {
        if (Is(token, kWindowTag)) {
            XWindow window;
            window.name = GetAttributeValue(attributes, CString(kNameTag));
            window.attributes = attributes;
            window.kind = GetAttributeValue(attributes, CString(kKindTag));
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
            bool const usable = IsUsableKey(window.name);
            ParseWindow(window);
            if (usable)
                data.AddWindow(window);
        } else {
            LogBadToken(token);
        }
    }
}

void XResourceParser::ParseWindow(XWindow& window)
{
    CString token, attributes;
    while (NextChild(kWindowTag, token, attributes)) {
        if (Is(token, kTitleTag))
            window.title = ReadText(kTitleTag);
        else if (Is(token, kLeftTag))
            window.left = ReadNumber(kLeftTag);
        else if (Is(token, kTopTag))
            window.top = ReadNumber(kTopTag);
        else if (Is(token, kWidthTag))
            window.width = ReadNumber(kWidthTag);
        else if (Is(token, kHeightTag))
            window.height = ReadNumber(kHeightTag);
        else if (Is(token, kControlListTag))
            ParseControls(window);
        else
            LogBadToken(token);
    }
}

void XResourceParser::ParseControls(XWindow& window)
{
    CString token, attributes;
    while (NextChild(kControlListTag, token, attributes)) {
        if (Is(token, kControlTag)) {
            XControl control;
            control.kind = GetAttributeValue(attributes, CString(kKindTag));
            if (control.kind.GetLength() == 0) {
                LogError(CString("control kind cannot be empty"));
                continue;
            }
            control.name = GetAttributeValue(attributes, CString(kNameTag));
            control.attributes = attributes;
            control.command = ReadCommand(control.name);
            control.visible = control.GetBooleanAttribute(CString(kVisibleTag), 1);
            control.active = control.GetBooleanAttribute(CString(kActiveTag), 1);
            ParseControl(control);
            window.controls.push_back(control);
        } else {
            LogBadToken(token);
        }
    }
}

void XResourceParser::ParseControl(XControl& control)
{
    CString token, attributes;
    while (NextChild(kControlTag, token, attributes)) {
        if (Is(token, kTitleTag))
            control.title = ReadText(kTitleTag);
        else if (Is(token, kLeftTag))
            control.left = ReadNumber(kLeftTag);
        else if (Is(token, kTopTag))
            control.top = ReadNumber(kTopTag);
        else if (Is(token, kWidthTag))
            control.width = ReadNumber(kWidthTag);
        else if (Is(token, kHeightTag))
            control.height = ReadNumber(kHeightTag);
        else if (Is(token, kTitleWidthTag))
            control.titleWidth = ReadNumber(kTitleWidthTag);
        else if (Is(token, kHOffsetTag))
            control.horizontalOffset = ReadNumber(kHOffsetTag);
        else if (Is(token, kVOffsetTag))
            control.verticalOffset = ReadNumber(kVOffsetTag);
        else if (Is(token, kDataTag))
            control.data = GetUntilTag(CString(kDataTag));
        else
            LogBadToken(token);
    }
}

CString XResourceParser::StoredCleanText(CString const& raw)
{
    CString text = CleanText(raw);
    if (IsStorableText(text))
        return text;
    // Not a mistake when two halves made one character: then nothing is replaced.
    bool replaced = false;
    text = StorableText(text, &replaced);
    if (replaced)
        LogError(CString("text must be valid Unicode"));
    return text;
}

bool XResourceParser::IsUsableKey(CString const& name)
{
    if (name.GetLength() == 0)
        return false;
    if (IsStorableText(name))
        return true;
    LogBadToken(LoggableText(name));
    return false;
}

CString XResourceParser::ReadText(char const* tag)
{
    CString text = StoredCleanText(GetTagData());
    StripNextToken(CString(tag));
    return text;
}

long XResourceParser::ReadNumber(char const* tag)
{
    long const number = GetTagData().GetNumber();
    StripNextToken(CString(tag));
    return number;
}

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
    if (!GetNextToken().Equals(expected))
        LogMissingToken(expected);
    GetTagContents();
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

void XResourceParser::WriteMessage(char const* format, CString const& text)
{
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
