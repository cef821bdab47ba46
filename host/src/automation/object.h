// What the automation part's objects share: the reference-counted object
// base, a holding reference, failures that leave an error object, and
// strings handed out.
#pragma once

#include <atomic>
#include <cstddef>
#include <string>
#include <type_traits>
#include <utility>

#include "arx/acadauto.h"

namespace arx::automation {

// The identifier of an interface the model implements.
template <class I>
const IID& iidOf();
template <>
inline const IID& iidOf<IErrorInfo>()
{
    return IID_IErrorInfo;
}
template <>
inline const IID& iidOf<IAcadApplication>()
{
    return IID_IAcadApplication;
}
template <>
inline const IID& iidOf<IAcadMenuGroups>()
{
    return IID_IAcadMenuGroups;
}
template <>
inline const IID& iidOf<IAcadMenuGroup>()
{
    return IID_IAcadMenuGroup;
}
template <>
inline const IID& iidOf<IAcadPopupMenus>()
{
    return IID_IAcadPopupMenus;
}
template <>
inline const IID& iidOf<IAcadPopupMenu>()
{
    return IID_IAcadPopupMenu;
}
template <>
inline const IID& iidOf<IAcadPopupMenuItem>()
{
    return IID_IAcadPopupMenuItem;
}
template <>
inline const IID& iidOf<IAcadMenuBar>()
{
    return IID_IAcadMenuBar;
}

// The count liveObjects() answers.
std::atomic<std::size_t>& liveCount();

// An object with one interface I (and IUnknown, and IDispatch when I is a
// dispatch interface). It starts with one reference, its maker's; the last
// Release deletes it.
template <class I>
class Object : public I {
public:
    Object() { ++liveCount(); }
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;
    virtual ~Object() { --liveCount(); }

    STDMETHOD(QueryInterface)(REFIID iid, void** object) override
    {
        if (object == nullptr)
            return E_POINTER;
        *object = nullptr;
        bool known = iid == IID_IUnknown || iid == iidOf<I>();
        if constexpr (std::is_base_of_v<IDispatch, I>)
            known = known || iid == IID_IDispatch;
        if (!known)
            return E_NOINTERFACE;
        this->AddRef();
        *object = static_cast<I*>(this);
        return S_OK;
    }
    STDMETHOD_(ULONG, AddRef)() override { return ++m_refs; }
    STDMETHOD_(ULONG, Release)() override
    {
        const ULONG left = --m_refs;
        if (left == 0)
            delete this;
        return left;
    }

private:
    ULONG m_refs = 1;
};

// A dispatch object: no type information is given.
template <class I>
class DispatchObject : public Object<I> {
public:
    STDMETHOD(GetTypeInfoCount)(UINT* count) override
    {
        if (count == nullptr)
            return E_POINTER;
        *count = 0;
        return S_OK;
    }
};

// A reference held: released when the holder goes.
template <class T>
class Ref {
public:
    Ref() = default;
    // Takes over a reference the caller had.
    static Ref adopt(T* p)
    {
        Ref r;
        r.m_p = p;
        return r;
    }
    // Adds a reference of its own.
    static Ref share(T* p)
    {
        if (p != nullptr)
            p->AddRef();
        return adopt(p);
    }
    Ref(const Ref& other) : m_p(other.m_p)
    {
        if (m_p != nullptr)
            m_p->AddRef();
    }
    Ref(Ref&& other) noexcept : m_p(std::exchange(other.m_p, nullptr)) {}
    Ref& operator=(Ref other) noexcept
    {
        std::swap(m_p, other.m_p);
        return *this;
    }
    ~Ref()
    {
        if (m_p != nullptr)
            m_p->Release();
    }

    T* get() const { return m_p; }
    T* operator->() const { return m_p; }
    explicit operator bool() const { return m_p != nullptr; }
    // Gives the reference away.
    T* detach() { return std::exchange(m_p, nullptr); }
    // A new reference for an out-parameter.
    T* give() const
    {
        if (m_p != nullptr)
            m_p->AddRef();
        return m_p;
    }

private:
    T* m_p = nullptr;
};

// Leaves an error object with `description` on the thread and answers `code`.
HRESULT fail(HRESULT code, const std::wstring& description);
// A new COM string of `text` in *out; E_POINTER for a null `out`.
HRESULT giveString(const std::wstring& text, BSTR* out);

} // namespace arx::automation
