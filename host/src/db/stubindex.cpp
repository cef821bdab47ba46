// StubIndex: the stubs' blocks, the index's growth and handle order.
#include "stubindex.h"

#include <algorithm>
#include <bit>

namespace arx {

ObjectStub* StubIndex::makeStub()
{
    if (m_usedInLast == m_lastSize) {
        // The first block is small: most databases (a new drawing, a
        // sample) hold a few hundred objects.
        m_lastSize = m_blocks.empty() ? kFirstBlock : kBlock;
        m_blocks.push_back(std::make_unique<ObjectStub[]>(m_lastSize));
        m_usedInLast = 0;
    }
    return &m_blocks.back()[m_usedInLast++];
}

ObjectStub* StubIndex::take(std::uint64_t handle) noexcept
{
    std::size_t i = home(handle);
    while (m_slots[i].handle != handle || !m_slots[i].stub)
        i = (i + 1) & m_mask;
    ObjectStub* stub = m_slots[i].stub;
    // Backward shift: the slots after the hole that may move into it do, so
    // that every probe sequence stays unbroken.
    for (std::size_t j = (i + 1) & m_mask; m_slots[j].stub; j = (j + 1) & m_mask) {
        const std::size_t k = home(m_slots[j].handle);
        const bool stays = i <= j ? (i < k && k <= j) : (i < k || k <= j);
        if (!stays) {
            m_slots[i] = m_slots[j];
            i = j;
        }
    }
    m_slots[i] = {};
    return stub;
}

std::uint64_t StubIndex::largestKey() const noexcept
{
    std::uint64_t largest = 0;
    for (const Slot& s : m_slots)
        if (s.stub && s.handle > largest)
            largest = s.handle;
    return largest;
}

void StubIndex::grow()
{
    std::vector<Slot> old = std::move(m_slots);
    const std::size_t size = old.empty() ? 512 : old.size() * 2;
    m_slots.assign(size, Slot{});
    m_mask = size - 1;
    m_shift = 64 - static_cast<unsigned>(std::countr_zero(size));
    for (const Slot& s : old)
        if (s.stub)
            place(s.handle, s.stub);
}

std::vector<ObjectStub*> StubIndex::inOrder() const
{
    std::vector<Slot> used;
    used.reserve(m_count);
    for (const Slot& s : m_slots)
        if (s.stub)
            used.push_back(s);
    std::sort(used.begin(), used.end(), [](const Slot& a, const Slot& b) { return a.handle < b.handle; });
    std::vector<ObjectStub*> stubs;
    stubs.reserve(used.size());
    for (const Slot& s : used)
        stubs.push_back(s.stub);
    return stubs;
}

} // namespace arx
