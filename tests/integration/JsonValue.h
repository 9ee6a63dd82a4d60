#pragma once
// A strict JSON reader for checking cmhost's output: the whole text must be one well-formed
// value (RFC 8259) in valid UTF-8, with nothing after it but white space.
#include <string>
#include <utility>
#include <vector>

struct JsonValue {
    enum Kind { kNull, kBool, kNumber, kString, kArray, kObject } kind = kNull;
    bool boolean = false;
    double number = 0;
    std::string text; // a string's value, UTF-8
    std::vector<JsonValue> items;
    std::vector<std::pair<std::string, JsonValue>> members;

    // The member named name, or null when there is none.
    JsonValue const* Member(std::string const& name) const;
};

// False with a reason (and its byte offset) when text is not exactly one JSON value.
bool ParseJson(std::string const& text, JsonValue& out, std::string& error);
