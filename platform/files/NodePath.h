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
        // A part that views this path is read before anything is written over it.
        if (size > Capacity() || Views(first) || Views(second) || Views(third)) {
            AssignElsewhere(size, first, second, third);
            return;
        }
        Write(Data(), first, second, third);
        mSize = UInt32(size);
    }

    char const* c_str() const { return Data(); }
    char const* data() const { return Data(); }
    size_t size() const { return mSize; }
    char operator[](size_t i) const { return Data()[i]; }
    std::string_view view() const { return std::string_view(Data(), mSize); }
    operator std::string_view() const { return view(); }
    std::string str() const { return std::string(Data(), mSize); }
    std::string substr(size_t pos, size_t count = npos) const { return std::string(view().substr(pos, count)); }
    size_t rfind(char c) const { return view().rfind(c); }

    friend bool operator==(NodePath const& a, std::string_view b) { return a.view() == b; }
    friend bool operator==(std::string_view a, NodePath const& b) { return a == b.view(); }
    friend bool operator!=(NodePath const& a, std::string_view b) { return a.view() != b; }
    friend bool operator!=(std::string_view a, NodePath const& b) { return a != b.view(); }

private:
    using UInt32 = std::uint32_t;
    static constexpr size_t kInline = 56;

    char* Data() { return mHeapCapacity == 0 ? mInline : mHeap; }
    char const* Data() const { return mHeapCapacity == 0 ? mInline : mHeap; }
    size_t Capacity() const { return mHeapCapacity == 0 ? kInline - 1 : mHeapCapacity; }

    bool Views(std::string_view part) const
    {
        auto at = reinterpret_cast<uintptr_t>(part.data());
        auto start = reinterpret_cast<uintptr_t>(Data());
        return !part.empty() && at >= start && at <= start + Capacity();
    }

    static void Put(char* to, std::string_view part)
    {
        if (!part.empty())
            std::memcpy(to, part.data(), part.size());
    }

    static void Write(char* to, std::string_view first, std::string_view second, std::string_view third)
    {
        Put(to, first);
        Put(to + first.size(), second);
        Put(to + first.size() + second.size(), third);
        to[first.size() + second.size() + third.size()] = 0;
    }

    // Assign into a new heap block, or back into the node when the path now fits there; the
    // parts may view the old path.
    void AssignElsewhere(size_t size, std::string_view first, std::string_view second, std::string_view third)
    {
        if (size < kInline && mHeapCapacity != 0) {
            char scratch[kInline];
            Write(scratch, first, second, third);
            Release();
            mHeapCapacity = 0;
            std::memcpy(mInline, scratch, size + 1);
        } else {
            char* data = new char[size + 1];
            Write(data, first, second, third);
            Release();
            mHeap = data;
            mHeapCapacity = UInt32(size);
        }
        mSize = UInt32(size);
    }
    void Release()
    {
        if (mHeapCapacity != 0)
            delete[] mHeap;
    }

    // 64 bytes in all: the sizes, then the path itself or, when it is longer than fits, the
    // heap block holding it (mHeapCapacity is then its capacity; 0 while the path is inline).
    UInt32 mSize = 0;
    UInt32 mHeapCapacity = 0;
    union {
        char mInline[kInline];
        char* mHeap;
    };
};

static_assert(sizeof(NodePath) == 64, "a node's path takes 64 bytes");

} // namespace platform::files
