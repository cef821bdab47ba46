// The platform's component-object basics as the module uses them: result
// codes, interface identifiers, IUnknown and IDispatch, COM strings (BSTR),
// variants, and the thread's error object.
//
// Reference counting is real: an object lives while it is referenced, and the
// last Release deletes it. What is left out: apartments and CoInitialize (the
// host's user-interface thread is set up by the host), class factories, type
// information and late binding by name (GetIDsOfNames, Invoke); the host's
// objects are reached through QueryInterface and their interfaces' own
// methods.
#pragma once

#include <cstdint>

#include "arx/wintypes.h"

// ----- result codes --------------------------------------------------------

using HRESULT = std::int32_t;

#define SUCCEEDED(hr) (static_cast<HRESULT>(hr) >= 0)
#define FAILED(hr) (static_cast<HRESULT>(hr) < 0)

#define S_OK static_cast<HRESULT>(0)
#define S_FALSE static_cast<HRESULT>(1)
#define E_NOTIMPL static_cast<HRESULT>(0x80004001)
#define E_NOINTERFACE static_cast<HRESULT>(0x80004002)
#define E_POINTER static_cast<HRESULT>(0x80004003)
#define E_FAIL static_cast<HRESULT>(0x80004005)
#define E_UNEXPECTED static_cast<HRESULT>(0x8000FFFF)
#define E_OUTOFMEMORY static_cast<HRESULT>(0x8007000E)
#define E_INVALIDARG static_cast<HRESULT>(0x80070057)
#define DISP_E_TYPEMISMATCH static_cast<HRESULT>(0x80020005)
#define DISP_E_BADINDEX static_cast<HRESULT>(0x8002000B)

// ----- identifiers ---------------------------------------------------------

struct GUID {
    std::uint32_t Data1;
    std::uint16_t Data2;
    std::uint16_t Data3;
    std::uint8_t Data4[8];
};
using IID = GUID;
using REFIID = const IID&;
using REFGUID = const GUID&;

inline bool IsEqualGUID(REFGUID a, REFGUID b)
{
    if (a.Data1 != b.Data1 || a.Data2 != b.Data2 || a.Data3 != b.Data3)
        return false;
    for (int i = 0; i < 8; ++i)
        if (a.Data4[i] != b.Data4[i])
            return false;
    return true;
}
inline bool IsEqualIID(REFIID a, REFIID b) { return IsEqualGUID(a, b); }
inline bool operator==(REFGUID a, REFGUID b) { return IsEqualGUID(a, b); }

// ----- strings -------------------------------------------------------------

using OLECHAR = wchar_t;
using LPOLESTR = OLECHAR*;
using LPCOLESTR = const OLECHAR*;
// A COM string: terminated, with its length kept in front of the text, so it
// may hold terminators of its own. Made only by SysAllocString*, freed only
// by SysFreeString; a null BSTR is the empty string.
using BSTR = OLECHAR*;

// A new COM string holding `text` up to its terminator; null for a null
// `text` or when memory runs out.
BSTR SysAllocString(LPCOLESTR text);
// A new COM string of `length` characters copied from `text` (left zero when
// `text` is null), terminated after them.
BSTR SysAllocStringLen(const OLECHAR* text, UINT length);
// Frees a COM string; nothing for null.
void SysFreeString(BSTR text);
// The string's length in characters, terminators inside it counted; 0 for
// null.
UINT SysStringLen(BSTR text);

// ----- variants ------------------------------------------------------------

using VARTYPE = std::uint16_t;
using VARIANT_BOOL = std::int16_t;
#define VARIANT_TRUE static_cast<VARIANT_BOOL>(-1)
#define VARIANT_FALSE static_cast<VARIANT_BOOL>(0)

enum VARENUM : VARTYPE {
    VT_EMPTY = 0,
    VT_NULL = 1,
    VT_I2 = 2,
    VT_I4 = 3,
    VT_BSTR = 8,
    VT_DISPATCH = 9,
    VT_ERROR = 10,
    VT_BOOL = 11,
    VT_UNKNOWN = 13,
};

struct IUnknown;
struct IDispatch;

struct VARIANT {
    VARTYPE vt;
    WORD wReserved1;
    WORD wReserved2;
    WORD wReserved3;
    union {
        LONG lVal;              // VT_I4
        short iVal;             // VT_I2
        VARIANT_BOOL boolVal;   // VT_BOOL
        HRESULT scode;          // VT_ERROR
        BSTR bstrVal;           // VT_BSTR: owned by the variant
        IUnknown* punkVal;      // VT_UNKNOWN: a reference the variant holds
        IDispatch* pdispVal;    // VT_DISPATCH: a reference the variant holds
        std::int64_t llReserve; // keeps the union two words wide
    };
};
using VARIANTARG = VARIANT;

// Makes the variant empty (VT_EMPTY) without looking at what it held.
void VariantInit(VARIANT* v);
// Frees what the variant owns (its string, its reference) and makes it empty.
// E_INVALIDARG for null.
HRESULT VariantClear(VARIANT* v);

// ----- interfaces ----------------------------------------------------------

#define STDMETHODCALLTYPE
#define STDMETHOD(name) virtual HRESULT STDMETHODCALLTYPE name
#define STDMETHOD_(type, name) virtual type STDMETHODCALLTYPE name

extern const IID IID_IUnknown;  // {00000000-0000-0000-C000-000000000046}
extern const IID IID_IDispatch; // {00020400-0000-0000-C000-000000000046}
extern const IID IID_IErrorInfo;

struct IUnknown {
    // An interface of the object by its identifier, with a reference of its
    // own in *object; E_NOINTERFACE and null when the object has none,
    // E_POINTER for a null `object`.
    STDMETHOD(QueryInterface)(REFIID iid, void** object) = 0;
    // Answer the new count of references (for diagnostics only).
    STDMETHOD_(ULONG, AddRef)() = 0;
    STDMETHOD_(ULONG, Release)() = 0;

protected:
    ~IUnknown() = default;
};

struct IDispatch : IUnknown {
    // The number of type descriptions the object gives: 0 here.
    STDMETHOD(GetTypeInfoCount)(UINT* count) = 0;

protected:
    ~IDispatch() = default;
};

// ----- error objects -------------------------------------------------------

// The description of a failure that the last failing call on this thread left
// behind.
struct IErrorInfo : IUnknown {
    STDMETHOD(GetGUID)(GUID* iid) = 0;
    STDMETHOD(GetSource)(BSTR* source) = 0;
    STDMETHOD(GetDescription)(BSTR* description) = 0;
    STDMETHOD(GetHelpFile)(BSTR* helpFile) = 0;
    STDMETHOD(GetHelpContext)(DWORD* helpContext) = 0;

protected:
    ~IErrorInfo() = default;
};

// Hands the calling thread's error object to the caller, who releases it,
// and leaves the thread without one: S_OK. S_FALSE and null when the thread
// has none. `reserved` must be 0 (E_INVALIDARG otherwise).
HRESULT GetErrorInfo(ULONG reserved, IErrorInfo** info);
// Makes `info` (null: none) the calling thread's error object; the thread
// keeps a reference of its own and releases the one it held.
HRESULT SetErrorInfo(ULONG reserved, IErrorInfo* info);
