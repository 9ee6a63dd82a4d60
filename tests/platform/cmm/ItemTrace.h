/*
 * Turns each callback of PlatformCMReadItems into a line of text, so that a test can compare a
 * whole reading with one string. Read passes the object itself as refCon, and the static callbacks
 * cast it back to append to the shared lines. Nothing clears them, so a second Read on the same
 * object adds to the first one's text.
 */
#pragma once
// The host's reading of an item list (PlatformCMReadItems), every call of the reader as one line.
#include <carbon/ContextualMenuPlugins.h>

#include <string>

struct ItemTrace {
    std::string lines;
    long maximumDepth = 64; // submenus deeper than this are not read

    static Boolean Item(void* refCon, long depth, long index, PlatformCMItemRecord const* record)
    {
        auto* self = static_cast<ItemTrace*>(refCon);
        std::string& out = self->lines;
        out += std::to_string(depth) + "." + std::to_string(index) + " ";
        // The title is taken by its length, so a wrong length shows in the trace. A null title
        // gives untitled, an empty one a pair of quotes.
        out += record->title ? "\"" + std::string(record->title, record->titleLength) + "\"" : "untitled";
        if (record->hasCommandID)
            out += " command " + std::to_string(record->commandID);
        if (record->hasAttributes)
            out += " attributes " + std::to_string(record->attributes);
        if (record->hasSubmenu)
            out += " >";
        out += "\n";
        // Tells the reader whether to enter this item's submenu.
        return depth < self->maximumDepth;
    }
    static void EndSubmenu(void* refCon, long depth)
    {
        static_cast<ItemTrace*>(refCon)->lines += "end " + std::to_string(depth) + "\n";
    }
    static void BadItem(void* refCon, long depth, long index, OSStatus error)
    {
        static_cast<ItemTrace*>(refCon)->lines +=
            std::to_string(depth) + "." + std::to_string(index) + " bad " + std::to_string(error) + "\n";
    }
    static void BadList(void* refCon, long depth, OSStatus error)
    {
        static_cast<ItemTrace*>(refCon)->lines +=
            "list " + std::to_string(depth) + " bad " + std::to_string(error) + "\n";
    }

    OSStatus Read(AEDescList const& list)
    {
        PlatformCMItemReader reader{this, Item, EndSubmenu, BadItem, BadList};
        return PlatformCMReadItems(&list, &reader);
    }
};
