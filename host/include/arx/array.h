// AcArray: the host's ordered growable array of values.
//
// A plain value array indexed by int. The physical length is the capacity;
// when an append needs more room the capacity grows by the grow length (at
// least one element), or by half of itself when that is more, so that n
// appends copy the array O(log n) times rather than n / grow length times. Indexes out of range are the caller's fault: at() and
// operator[] do not check them; the functions answering bool do. A value
// passed in may be an element of the same array (a.append(a.first()),
// a.append(a)): it is copied before the array grows.
#pragma once

#include <algorithm>
#include <utility>
#include <vector>

#include "arx/ge.h"

template <class T>
class AcArray {
public:
    explicit AcArray(int physicalLength = 0, int growLength = 8) : m_grow(growLength > 0 ? growLength : 1)
    {
        if (physicalLength > 0)
            m_data.reserve(static_cast<std::size_t>(physicalLength));
    }

    int length() const { return static_cast<int>(m_data.size()); }
    int logicalLength() const { return length(); }
    int physicalLength() const { return static_cast<int>(m_data.capacity()); }
    int growLength() const { return m_grow; }
    bool isEmpty() const { return m_data.empty(); }

    AcArray& setLogicalLength(int n)
    {
        m_data.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
        return *this;
    }
    // Capacity; shrinking below the logical length drops the elements past it.
    AcArray& setPhysicalLength(int n)
    {
        if (n < length())
            setLogicalLength(n);
        if (n > physicalLength())
            m_data.reserve(static_cast<std::size_t>(n));
        return *this;
    }
    AcArray& setGrowLength(int n)
    {
        m_grow = n > 0 ? n : 1;
        return *this;
    }

    T& at(int i) { return m_data[static_cast<std::size_t>(i)]; }
    const T& at(int i) const { return m_data[static_cast<std::size_t>(i)]; }
    T& operator[](int i) { return at(i); }
    const T& operator[](int i) const { return at(i); }
    T& first() { return m_data.front(); }
    const T& first() const { return m_data.front(); }
    T& last() { return m_data.back(); }
    const T& last() const { return m_data.back(); }
    T* asArrayPtr() { return m_data.data(); }
    const T* asArrayPtr() const { return m_data.data(); }

    // Appends and answers the new element's index.
    int append(const T& value)
    {
        T copy(value);
        growForOne();
        m_data.push_back(std::move(copy));
        return length() - 1;
    }
    AcArray& append(const AcArray& other)
    {
        if (&other == this) {
            const AcArray copy(*this);
            return append(copy);
        }
        for (const T& v : other.m_data)
            append(v);
        return *this;
    }
    // Inserts before index (index == length() appends); false out of range.
    bool insertAt(int index, const T& value)
    {
        if (index < 0 || index > length())
            return false;
        T copy(value);
        growForOne();
        m_data.insert(m_data.begin() + index, std::move(copy));
        return true;
    }
    AcArray& setAt(int index, const T& value)
    {
        at(index) = value;
        return *this;
    }
    // Removes the element at index; false out of range.
    bool removeAt(int index)
    {
        if (index < 0 || index >= length())
            return false;
        m_data.erase(m_data.begin() + index);
        return true;
    }
    bool removeFirst() { return removeAt(0); }
    bool removeLast() { return removeAt(length() - 1); }
    // Removes the first element equal to value; false when there is none.
    bool remove(const T& value)
    {
        int i = 0;
        return find(value, i) && removeAt(i);
    }
    AcArray& removeAll()
    {
        m_data.clear();
        return *this;
    }
    bool contains(const T& value) const
    {
        int i = 0;
        return find(value, i);
    }
    // Index of the first element equal to value at or after start.
    bool find(const T& value, int& index, int start = 0) const
    {
        for (int i = start < 0 ? 0 : start; i < length(); ++i) {
            if (m_data[static_cast<std::size_t>(i)] == value) {
                index = i;
                return true;
            }
        }
        return false;
    }
    int findFrom(const T& value, int start) const
    {
        int i = -1;
        return find(value, i, start) ? i : -1;
    }
    AcArray& reverse()
    {
        std::reverse(m_data.begin(), m_data.end());
        return *this;
    }
    bool operator==(const AcArray& other) const { return m_data == other.m_data; }

    // Host code may use range-for.
    auto begin() { return m_data.begin(); }
    auto end() { return m_data.end(); }
    auto begin() const { return m_data.begin(); }
    auto end() const { return m_data.end(); }

private:
    void growForOne()
    {
        if (m_data.size() == m_data.capacity())
            m_data.reserve(m_data.capacity() + std::max(static_cast<std::size_t>(m_grow), m_data.capacity() / 2));
    }

    std::vector<T> m_data;
    int m_grow;
};

using AcGePoint3dArray = AcArray<AcGePoint3d>;
using AcGePoint2dArray = AcArray<AcGePoint2d>;
using AcGeVector3dArray = AcArray<AcGeVector3d>;
using AcGeDoubleArray = AcArray<double>;
