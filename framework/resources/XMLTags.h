/*
 * Declares the shared name constants that scanned tokens and attribute names are compared with, so
 * that the parser and the scanner take their names from one set.
 */
#pragma once
// The vocabulary of the XML resource files: element and attribute names and the values the
// parser compares with. Names are case-sensitive and compared byte for byte.

extern char const* const kXMLTag;
extern char const* const kCommentTag;
// Version and encoding are read as attributes of the declaration; the parser refuses a declaration
// that lacks either.
extern char const* const kVersionTag;
extern char const* const kEncodingTag;
extern char const* const kResourceListTag;
extern char const* const kStringListTag;
extern char const* const kStringTag;
extern char const* const kMenuBarTag;
extern char const* const kMenuListTag;
extern char const* const kMenuTag;
extern char const* const kItemListTag;
extern char const* const kItemTag;
extern char const* const kDividerTag;
extern char const* const kKeyTag;
extern char const* const kNameTag;
extern char const* const kKindTag;
extern char const* const kTitleTag;
extern char const* const kWindowListTag;
extern char const* const kWindowTag;
extern char const* const kCloseBoxTag;
extern char const* const kToolbarTag;
extern char const* const kCenterTag;
extern char const* const kResizableTag;
extern char const* const kControlListTag;
extern char const* const kControlTag;
extern char const* const kVisibleTag;
extern char const* const kActiveTag;
// Left, top, width and height serve windows and controls alike, as child elements with a number
// for text, whereas the flags above are attributes of the start tag.
extern char const* const kLeftTag;
extern char const* const kTopTag;
extern char const* const kWidthTag;
extern char const* const kHeightTag;
extern char const* const kTitleWidthTag;
extern char const* const kHOffsetTag;
extern char const* const kVOffsetTag;
extern char const* const kDataTag;
extern char const* const kTrueTag;
extern char const* const kFalseTag;
