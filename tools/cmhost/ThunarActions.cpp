/*
 * Edits an XML list of actions as plain text, without building a tree. ScanDocument walks the
 * markup once, checks its balance and records the byte spans of the actions with the wanted
 * unique-id; WithAction and WithoutAction then insert, replace or erase at those offsets, so the
 * rest of the text keeps its exact bytes. When the scan fails, result is left untouched and
 * problem holds the reason. WithOnly makes a new document instead.
 */
#include "tools/cmhost/ThunarActions.h"

#include <cstring>
#include <vector>

namespace {

struct Span {
    size_t begin = 0, end = 0; // [begin, end) in the text
};

// Offsets into the scanned text. The matches are children of the root in document order and cannot
// overlap, which is what lets the edits run from the last to the first.
struct Scan {
    std::vector<Span> matches; // the <action> elements whose unique-id is the one looked for
    size_t rootEnd = 0;        // where "</actions>" starts
};

// Bytes from 0x80 up count as name characters, so names in UTF-8 pass without being decoded.
bool NameChar(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
           c == '.' || c == ':' || (static_cast<unsigned char>(c) >= 0x80);
}

// The text of character data with the predefined and numeric entities decoded; false when an
// entity is malformed.
bool Decode(std::string const& raw, std::string& out)
{
    out.clear();
    for (size_t i = 0; i < raw.size(); ++i) {
        if (raw[i] != '&') {
            out.push_back(raw[i]);
            continue;
        }
        size_t const semicolon = raw.find(';', i);
        if (semicolon == std::string::npos)
            return false;
        std::string const name = raw.substr(i + 1, semicolon - i - 1);
        if (name == "amp") out += '&';
        else if (name == "lt") out += '<';
        else if (name == "gt") out += '>';
        else if (name == "quot") out += '"';
        else if (name == "apos") out += '\'';
        else if (name.size() > 1 && name[0] == '#') {
            unsigned long code = 0;
            bool const hex = name[1] == 'x';
            for (size_t k = hex ? 2 : 1; k < name.size(); ++k) {
                char const c = name[k];
                int digit = c >= '0' && c <= '9' ? c - '0' : hex && c >= 'a' && c <= 'f' ? c - 'a' + 10
                          : hex && c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
                // The range is tested before each multiplication, so code stays small enough not
                // to overflow however many digits follow. A value that passes the limit with its
                // last digit is refused by the final branch below.
                if (digit < 0 || code > 0x10FFFF)
                    return false;
                code = code * (hex ? 16 : 10) + unsigned(digit);
            }
            // Writes the code point as UTF-8. For example &#x20AC; takes the three-byte branch and
            // gives E2 82 AC.
            if (code < 0x80) {
                out.push_back(char(code));
            } else if (code < 0x800) {
                out.push_back(char(0xC0 | (code >> 6)));
                out.push_back(char(0x80 | (code & 0x3F)));
            } else if (code < 0x10000) {
                out.push_back(char(0xE0 | (code >> 12)));
                out.push_back(char(0x80 | ((code >> 6) & 0x3F)));
                out.push_back(char(0x80 | (code & 0x3F)));
            } else if (code <= 0x10FFFF) {
                out.push_back(char(0xF0 | (code >> 18)));
                out.push_back(char(0x80 | ((code >> 12) & 0x3F)));
                out.push_back(char(0x80 | ((code >> 6) & 0x3F)));
                out.push_back(char(0x80 | (code & 0x3F)));
            } else {
                return false;
            }
        } else {
            return false;
        }
        // Stops on the semicolon; the loop's own increment steps past it.
        i = semicolon;
    }
    return true;
}

// Moves at past a declaration before the root (such as a DOCTYPE with its internal subset of
// element declarations in brackets, whose quoted strings and comments may hold '>'); false when
// it does not end.
bool SkipDeclaration(std::string const& text, size_t& at)
{
    char quote = 0;
    int depth = 0;
    // A '>' ends the declaration only outside quotes and brackets. In <!DOCTYPE actions [<!ELEMENT
    // action ANY>]> the first '>' is met at depth 1 and passed over, the second at depth 0.
    for (size_t p = at + 2; p < text.size(); ++p) {
        char const c = text[p];
        if (quote != 0) {
            if (c == quote)
                quote = 0;
        } else if (depth > 0 && text.compare(p, 4, "<!--") == 0) {
            size_t const end = text.find("-->", p + 4);
            if (end == std::string::npos)
                return false;
            // Leaves p on the comment's '>', which the loop then steps over. Skipping the comment
            // whole keeps an apostrophe in it from opening a quoted string.
            p = end + 2;
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == '[') {
            ++depth;
        } else if (c == ']') {
            --depth;
        } else if (c == '>' && depth <= 0) {
            at = p + 1;
            return true;
        }
    }
    return false;
}

// Walks the document: markup is checked for balance; the root must be <actions>.
bool ScanDocument(std::string const& text, std::string const& uniqueID, Scan& scan, std::string& problem)
{
    // An element whose end tag has not been reached. begin is the offset of its '<'; matches is
    // set on an action when a fitting unique-id closes inside it.
    struct Open {
        std::string name;
        size_t begin;
        std::string text; // character data directly inside, for unique-id
        bool matches = false;
    };
    std::vector<Open> stack;
    bool rootSeen = false, rootClosed = false;
    size_t i = 0;
    // Reads i when called, so the offset reported is the start of the markup for an unclosed tag,
    // but the end of the tag once i has moved past it.
    auto fail = [&](char const* what) {
        problem = std::string(what) + " at byte " + std::to_string(i);
        return false;
    };
    while (i < text.size()) {
        if (text[i] != '<') {
            size_t const next = text.find('<', i);
            size_t const end = next == std::string::npos ? text.size() : next;
            // Outside the root only white space is accepted. When nothing else remains, the search
            // returns npos, which is never below end.
            if (!stack.empty())
                stack.back().text.append(text, i, end - i);
            else if (text.find_first_not_of(" \t\r\n", i) < end)
                return fail("text outside the root element");
            i = end;
            continue;
        }
        auto skipTo = [&](char const* terminator) {
            size_t const at = text.find(terminator, i);
            if (at == std::string::npos)
                return false;
            i = at + std::strlen(terminator);
            return true;
        };
        // Comments and CDATA sections also begin with <!, so they must be tested before
        // declarations.
        if (text.compare(i, 4, "<!--") == 0) {
            if (!skipTo("-->"))
                return fail("an unclosed comment");
        } else if (text.compare(i, 9, "<![CDATA[") == 0) {
            size_t const start = i + 9;
            if (stack.empty() || !skipTo("]]>"))
                return fail("a misplaced or unclosed CDATA section");
            // skipTo has moved i past the three-character terminator, so the content runs from
            // start to i - 3.
            stack.back().text.append(text, start, i - 3 - start);
        } else if (text.compare(i, 2, "<?") == 0) {
            if (!skipTo("?>"))
                return fail("an unclosed processing instruction");
        } else if (text.compare(i, 2, "<!") == 0) {
            if (!stack.empty() || rootSeen || !SkipDeclaration(text, i))
                return fail("a misplaced or unclosed declaration");
        } else {
            size_t const begin = i;
            bool const closing = i + 1 < text.size() && text[i + 1] == '/';
            size_t p = i + (closing ? 2 : 1);
            size_t const nameStart = p;
            while (p < text.size() && NameChar(text[p]))
                ++p;
            std::string const name = text.substr(nameStart, p - nameStart);
            if (name.empty())
                return fail("a tag without a name");
            // To the end of the tag; quoted attribute values may hold '>'.
            char quote = 0;
            while (p < text.size() && (quote != 0 || text[p] != '>')) {
                if (quote != 0 && text[p] == quote)
                    quote = 0;
                else if (quote == 0 && (text[p] == '"' || text[p] == '\''))
                    quote = text[p];
                ++p;
            }
            if (p >= text.size())
                return fail("an unclosed tag");
            bool const empty = !closing && text[p - 1] == '/';
            i = p + 1;
            if (closing) {
                if (stack.empty() || stack.back().name != name)
                    return fail("an end tag that does not match");
                // Copied because the pop destroys the entry.
                Open const done = stack.back();
                stack.pop_back();
                // After the pop the stack holds only the ancestors: size 1 means a child of the
                // root, and size 2 below a child of an action there. The unique-id closes before
                // its action does, so matches is already set when the action ends. Actions nested
                // deeper are not recorded.
                if (stack.size() == 1 && name == "action" && done.matches)
                    scan.matches.push_back({done.begin, i});
                if (stack.size() == 2 && stack[1].name == "action" && name == "unique-id") {
                    std::string id;
                    if (!Decode(done.text, id))
                        return fail("a malformed entity");
                    // The comparison is exact, so white space around the identifier makes it a
                    // different one.
                    if (id == uniqueID)
                        stack[1].matches = true;
                }
                if (stack.empty()) {
                    // The start of the root's end tag is where WithAction inserts a new action.
                    scan.rootEnd = begin;
                    rootClosed = true;
                }
            } else {
                if (stack.empty()) {
                    if (rootSeen)
                        return fail("a second root element");
                    if (name != "actions")
                        return fail("a root element other than <actions>");
                    rootSeen = true;
                    if (empty)
                        return fail("an empty <actions/> root");
                }
                // An empty element waits for no end tag, so it is not pushed, and an empty action
                // can never match.
                if (!empty)
                    stack.push_back({name, begin, std::string()});
            }
        }
    }
    // Also reached by an empty text, which has no root at all.
    if (!rootClosed || !stack.empty())
        return fail("an unclosed root element");
    return true;
}

// The span widened to its line's leading indentation and one line end after it.
Span WholeLines(std::string const& text, Span span)
{
    // With two spaces, an element of 9 bytes and a newline, the span 2 to 11 becomes 0 to 12, so
    // erasing it leaves no blank line.
    size_t begin = span.begin;
    while (begin > 0 && (text[begin - 1] == ' ' || text[begin - 1] == '\t'))
        --begin;
    size_t end = span.end;
    if (end < text.size() && text[end] == '\r')
        ++end;
    if (end < text.size() && text[end] == '\n')
        ++end;
    return {begin, end};
}

} // namespace

bool ThunarActionsFile::WithAction(std::string const& text, std::string const& uniqueID, std::string const& action,
                                   std::string& result, std::string& problem)
{
    Scan scan;
    if (!ScanDocument(text, uniqueID, scan, problem))
        return false;
    if (scan.matches.empty()) {
        std::string const before = text.substr(0, scan.rootEnd);
        // The root's end tag may share a line with what precedes it. <actions></actions> gets a
        // line end before the action and one after it.
        bool const atLineStart = before.empty() || before.back() == '\n';
        result = before + (atLineStart ? "" : "\n") + action + "\n" + text.substr(scan.rootEnd);
        return true;
    }
    result = text;
    // Visits the last match down to the second, so duplicates go and the first keeps its place.
    // Working backwards matters: an erase shifts only the text after it, and the earlier offsets
    // stay valid.
    for (size_t n = scan.matches.size(); n-- > 1;) {
        Span const lines = WholeLines(result, scan.matches[n]);
        result.erase(lines.begin, lines.end - lines.begin);
    }
    Span const first = scan.matches[0];
    // Replaces the element alone, not its whole line, so the indentation and line end around it
    // remain.
    result.replace(first.begin, first.end - first.begin, action);
    return true;
}

bool ThunarActionsFile::WithoutAction(std::string const& text, std::string const& uniqueID, std::string& result,
                                      std::string& problem)
{
    Scan scan;
    if (!ScanDocument(text, uniqueID, scan, problem))
        return false;
    result = text;
    // Goes down to index 0, again from the back to keep offsets valid. Without a match, result
    // equals text and the call still succeeds.
    for (size_t n = scan.matches.size(); n-- > 0;) {
        Span const lines = WholeLines(result, scan.matches[n]);
        result.erase(lines.begin, lines.end - lines.begin);
    }
    return true;
}

std::string ThunarActionsFile::WithOnly(std::string const& action)
{
    // action is inserted as it stands, without escaping, so it must already be XML markup.
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<actions>\n" + action + "\n</actions>\n";
}
