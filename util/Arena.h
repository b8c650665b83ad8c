// Memory for many small objects that are created together and die together.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <utility>

/// Hands out memory from a few large blocks instead of one heap allocation per object; all
/// of it is given back at once when the arena goes. It runs no destructors: the owner of
/// the objects calls them (see ConstantPool). Not copyable; not for use by two threads.
class Arena {
public:
    /// firstBlock: bytes of the first block, allocated on first use.
    explicit Arena(size_t firstBlock = 1024) : nextBlockSize(firstBlock < 64 ? 64 : firstBlock) {}
    Arena(const Arena&) = delete;
    Arena& operator=(const Arena&) = delete;
    ~Arena() {
        while (blocks != nullptr) {
            Block* next = blocks->next;
            std::free(blocks);
            blocks = next;
        }
    }

    /// Sizes the next block to hold at least bytes, when none has been allocated yet.
    void Expect(size_t bytes) {
        if (blocks == nullptr && bytes > nextBlockSize)
            nextBlockSize = bytes;
    }

    /// size bytes aligned for any object; throws std::bad_alloc when memory runs out.
    void* Allocate(size_t size) {
        size = (size + kAlign - 1) & ~(kAlign - 1);
        if (blocks == nullptr || blocks->size - blocks->used < size) {
            size_t bytes = nextBlockSize > size ? nextBlockSize : size;
            void* memory = std::malloc(sizeof(Block) + bytes);
            if (memory == nullptr)
                throw std::bad_alloc();
            Block* block = static_cast<Block*>(memory);
            block->next = blocks;
            block->size = bytes;
            block->used = 0;
            blocks = block;
            nextBlockSize = bytes * 2;
        }
        void* result = Data(blocks) + blocks->used;
        blocks->used += size;
        return result;
    }

    /// A new T built in the arena.
    template <typename T, typename... Args> T* New(Args&&... args) {
        return new (Allocate(sizeof(T))) T(std::forward<Args>(args)...);
    }

    /// True when p points into one of the arena's blocks.
    bool Owns(const void* p) const {
        const char* c = static_cast<const char*>(p);
        for (const Block* block = blocks; block != nullptr; block = block->next)
            if (c >= Data(block) && c < Data(block) + block->size)
                return true;
        return false;
    }

private:
    static constexpr size_t kAlign = alignof(std::max_align_t);
    struct alignas(std::max_align_t) Block {
        Block* next;  ///< The block allocated before this one
        size_t size;  ///< Usable bytes after the header
        size_t used;  ///< Bytes handed out
    };
    static char* Data(Block* block) { return reinterpret_cast<char*>(block) + sizeof(Block); }
    static const char* Data(const Block* block) { return reinterpret_cast<const char*>(block) + sizeof(Block); }

    Block* blocks = nullptr; ///< The newest block first
    size_t nextBlockSize;    ///< Bytes of the next block
};
