#pragma once
// A fresh temporary folder per test, removed with everything in it when the test ends.
#include <string>

class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(TempDir const&) = delete;
    TempDir& operator=(TempDir const&) = delete;

    std::string const& Path() const { return mPath; }
    // Path of NAME inside the folder.
    std::string operator/(std::string const& name) const { return mPath + "/" + name; }

    // Helpers for building trees: parents are made as needed.
    void MakeDir(std::string const& relative) const;
    void WriteFile(std::string const& relative, std::string const& content) const;
    std::string ReadFile(std::string const& relative) const;

private:
    std::string mPath;
};
