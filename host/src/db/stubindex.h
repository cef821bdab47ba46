// A database's object stubs by handle: a flat, open-addressed index.
//
// A stub never moves once made (object ids point at it): stubs live in
// blocks kept for the life of the index, never freed one by one. The index
// maps handles to them with linear probing in a table kept at most half
// full. Stubs are never taken out, only given another handle (rekey). Handle
// order, which the map this replaces gave for free, is made on demand by
// inOrder().
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "internal.h"

namespace arx {

class StubIndex {
public:
    // The stub of a handle; null when there is none.
    ObjectStub* find(std::uint64_t handle) const noexcept
    {
        if (m_count == 0)
            return nullptr;
        for (std::size_t i = home(handle);; i = (i + 1) & m_mask) {
            const Slot& s = m_slots[i];
            if (!s.stub)
                return nullptr;
            if (s.handle == handle)
                return s.stub;
        }
    }
    // The stub of a handle, made (empty) when there is none. Handle 0 is no
    // handle and must not be asked for.
    ObjectStub& findOrMake(std::uint64_t handle)
    {
        if (ObjectStub* s = find(handle))
            return *s;
        if (2 * (m_count + 1) > m_slots.size())
            grow();
        ObjectStub* stub = makeStub();
        place(handle, stub);
        ++m_count;
        if (handle > m_largest)
            m_largest = handle;
        return *stub;
    }
    // Gives the stub of `from` the handle `to` (its key only: the stub's own
    // handle is the caller's). False when `from` has none or `to` has one.
    [[nodiscard]] bool rekey(std::uint64_t from, std::uint64_t to)
    {
        if (find(to) || !find(from))
            return false;
        ObjectStub* stub = take(from);
        place(to, stub);
        if (from == m_largest)
            m_largest = largestKey();
        if (to > m_largest)
            m_largest = to;
        return true;
    }
    bool empty() const noexcept { return m_count == 0; }
    std::size_t size() const noexcept { return m_count; }
    // The largest handle with a stub; 0 when empty.
    std::uint64_t largest() const noexcept { return m_largest; }
    // Every stub, by rising handle.
    std::vector<ObjectStub*> inOrder() const;

private:
    struct Slot {
        std::uint64_t handle = 0;
        ObjectStub* stub = nullptr; // null: a free slot
    };
    static constexpr std::size_t kFirstBlock = 256, kBlock = 4096; // stubs a block holds

    std::size_t home(std::uint64_t handle) const noexcept
    {
        return static_cast<std::size_t>((handle * 0x9E3779B97F4A7C15ull) >> m_shift) & m_mask;
    }
    void place(std::uint64_t handle, ObjectStub* stub) noexcept
    {
        std::size_t i = home(handle);
        while (m_slots[i].stub)
            i = (i + 1) & m_mask;
        m_slots[i] = {handle, stub};
    }
    ObjectStub* makeStub();
    ObjectStub* take(std::uint64_t handle) noexcept;
    std::uint64_t largestKey() const noexcept;
    void grow();

    std::vector<Slot> m_slots;
    std::size_t m_mask = 0;
    unsigned m_shift = 64;
    std::size_t m_count = 0;
    std::uint64_t m_largest = 0;
    std::vector<std::unique_ptr<ObjectStub[]>> m_blocks;
    std::size_t m_lastSize = 0, m_usedInLast = 0; // of the last block
};

} // namespace arx
