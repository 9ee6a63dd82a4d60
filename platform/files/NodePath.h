#pragma once
// A catalog node's absolute path, ended by a zero byte. A path that fits (most do) is held in
// the node itself, so that making a node for each listed item allocates nothing; a longer one
// goes to the heap. Nodes never move, so the path is neither copied nor moved.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace platform::files {

class NodePath {
public:
    static constexpr size_t npos = std::string::npos;

    NodePath() { mInline[0] = 0; }
    ~NodePath() { Release(); }
    NodePath(NodePath const&) = delete;
    NodePath& operator=(NodePath const&) = delete;

    // The path becomes the parts one after another.
    void Assign(std::string_view first, std::string_view second = {}, std::string_view third = {})
    {
        size_t size = first.size() + second.size() + third.size();
        char* data = mData;
        // A part that views this path is read before anything is written over it.
        if (size > mCapacity || Views(first) || Views(second) || Views(third))
            data = size < kInline && mData != mInline ? mInline : new char[size + 1];
        Put(data, first);
        Put(data + first.size(), second);
        Put(data + first.size() + second.size(), third);
        data[size] = 0;
        if (data != mData) {
            Release();
            mData = data;
            mCapacity = data == mInline ? kInline - 1 : size;
        }
        mSize = size;
    }

    char const* c_str() const { return mData; }
    char const* data() const { return mData; }
    size_t size() const { return mSize; }
    char operator[](size_t i) const { return mData[i]; }
    std::string_view view() const { return std::string_view(mData, mSize); }
    operator std::string_view() const { return view(); }
    std::string str() const { return std::string(mData, mSize); }
    std::string substr(size_t pos, size_t count = npos) const { return std::string(view().substr(pos, count)); }
    size_t rfind(char c) const { return view().rfind(c); }

    friend bool operator==(NodePath const& a, std::string_view b) { return a.view() == b; }
    friend bool operator==(std::string_view a, NodePath const& b) { return a == b.view(); }
    friend bool operator!=(NodePath const& a, std::string_view b) { return a.view() != b; }
    friend bool operator!=(std::string_view a, NodePath const& b) { return a != b.view(); }

private:
    static constexpr size_t kInline = 56;

    bool Views(std::string_view part) const
    {
        auto at = reinterpret_cast<uintptr_t>(part.data());
        auto start = reinterpret_cast<uintptr_t>(mData);
        return !part.empty() && at >= start && at <= start + mCapacity;
    }

    static void Put(char* to, std::string_view part)
    {
        if (!part.empty())
            std::memcpy(to, part.data(), part.size());
    }

    void Release()
    {
        if (mData != mInline)
            delete[] mData;
    }

    char* mData = mInline;
    size_t mSize = 0;
    size_t mCapacity = kInline - 1;
    char mInline[kInline];
};

} // namespace platform::files
