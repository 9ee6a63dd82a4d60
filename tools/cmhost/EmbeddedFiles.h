#pragma once
// The file-manager extension sources (tools/cmhost/extensions), built into cmhost so that
// "cmhost integrate" can write them wherever cmhost itself is, and the English file of cmhost's
// texts (resources/cmhost_strings.xml), so that cmhost speaks English without its texts bundle.
#include <cstddef>
#include <string_view>

struct EmbeddedFile {
    char const* name;
    char const* text;
    size_t size;

    std::string_view Text() const { return std::string_view(text, size); }
};

// The file with that name (no folder), or null.
EmbeddedFile const* FindEmbeddedFile(std::string_view name);
