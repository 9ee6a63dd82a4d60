#pragma once
// Makes a resource file the current one for a scope; the file that was current before is
// current again afterwards.
class CMacResFile;

class StResFile {
public:
    // A null or closed file leaves the current file as it is (and still restores it).
    explicit StResFile(CMacResFile* file);
    ~StResFile();
    StResFile(StResFile const&) = delete;
    StResFile& operator=(StResFile const&) = delete;

private:
    short mPrevious;
};
