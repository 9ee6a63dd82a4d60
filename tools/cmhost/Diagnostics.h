#pragma once
// Messages on stderr: "cmhost: " and the text, control characters escaped, one line each.
#include <string>

void Diagnose(std::string const& message);
