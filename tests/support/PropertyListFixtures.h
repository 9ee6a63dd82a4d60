#pragma once
// Binary property lists of hostile shapes, for the tests of the property-list reader and of the
// plug-in host (written as a bundle's Contents/Info.plist).
#include <cstddef>
#include <string>

// A dictionary {"Deep": [[[...]]]} whose arrays nest `depth` levels deep.
std::string NestedBinaryPlist(size_t depth);

// A dictionary {"Wide": A1} where each array Ai holds `fanOut` references to Ai+1, `levels`
// arrays in all: a few hundred bytes that expand into fanOut^levels nodes.
std::string SharedReferencesBinaryPlist(size_t levels, size_t fanOut);

// An array that holds itself.
std::string SelfReferencingBinaryPlist();
