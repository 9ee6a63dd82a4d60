#pragma once
// Debug output: the product name, ": " and the printf-formatted text, to the platform's
// debugger-message service. Throws -50 when the line does not fit a Pascal string.
void dprintf(char const* format, ...) __attribute__((format(printf, 1, 2)));
