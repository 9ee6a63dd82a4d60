#pragma once
// Runs the copy tool: "ditto -rsrcFork SOURCE DESTINATION", each path one argument, no shell.
// Returns the raw wait status (0 on success), or -1 when the tool cannot be started.
long RunCopyTool(char const* source, char const* destination);
