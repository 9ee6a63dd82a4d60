#pragma once
// Runs a compiled script stored as a resource of the running deliverable (program variant only).
class UMacAppleScript {
public:
    // Runs the 'scpt' resource with that ID from the current resource file, or the first one when
    // id is -1. Returns 0 on success, else the error code (-1762 no scripting component, the
    // resource error or -192 no script, the script's error); never throws.
    [[nodiscard]] static long ExecuteScript(short id);
};
