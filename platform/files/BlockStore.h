#pragma once
// Records of one kind kept for the process in blocks of 256 that never move, each known by its
// index in order of making: pointers to records stay valid, and a table can name a record with
// 32 bits instead of a pointer. The catalog keeps its nodes and reserved IDs so.
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace platform::files {

template <typename Record> class BlockStore {
public:
    static constexpr unsigned kShift = 8;
    static constexpr size_t kPerBlock = size_t(1) << kShift;

    // A new record (default-made) and its index.
    Record& New(uint32_t& index)
    {
        if (mInLastBlock == kPerBlock) {
            mBlocks.push_back(std::make_unique<Record[]>(kPerBlock));
            mInLastBlock = 0;
        }
        index = uint32_t((mBlocks.size() - 1) << kShift | mInLastBlock);
        return mBlocks.back()[mInLastBlock++];
    }

    Record& At(uint32_t index) const
    {
        assert((index >> kShift) < mBlocks.size() &&
               ((index >> kShift) + 1 < mBlocks.size() || (index & (kPerBlock - 1)) < mInLastBlock));
        return mBlocks[index >> kShift][index & (kPerBlock - 1)];
    }

    // The index of a record of this store, found by looking through the blocks: for the rare
    // paths that hold only a pointer.
    uint32_t IndexOf(Record const* record) const
    {
        for (size_t b = 0; b < mBlocks.size(); ++b) {
            Record const* first = mBlocks[b].get();
            if (record >= first && record < first + kPerBlock)
                return uint32_t(b << kShift | size_t(record - first));
        }
        return UINT32_MAX;
    }

private:
    std::vector<std::unique_ptr<Record[]>> mBlocks;
    size_t mInLastBlock = kPerBlock;
};

} // namespace platform::files
