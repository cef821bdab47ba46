// The component-object basics: identifiers, COM strings, variants and the
// thread's error object.
#include "arx/comobj.h"

#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <string>

#include "automation/automation.h"
#include "object.h"

// Strings are length-prefixed heap blocks, variants release whatever their type tag says they
// hold, and errors travel as one object per thread. A failing method calls fail(), which wraps its
// text in an error object, puts that in the thread's slot through SetErrorInfo and hands the code
// back. The caller then collects the object with GetErrorInfo, which empties the slot. Text leaves
// the objects through giveString as a new COM string, which the receiver must free with
// SysFreeString.
const IID IID_IUnknown = {0x00000000, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
const IID IID_IDispatch = {0x00020400, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
const IID IID_IErrorInfo = {0x1CF2B120, 0x547D, 0x101B, {0x8E, 0x65, 0x08, 0x00, 0x2B, 0x2B, 0xD1, 0x19}};

// ----- strings -------------------------------------------------------------

namespace {

// A COM string is one block: its length in characters, then the characters
// and a terminator. The text follows the length directly (both are four
// bytes wide here).
struct StringHeader {
    std::uint32_t length;
};
// The characters start right behind the header, so its size must keep them aligned.
static_assert(sizeof(StringHeader) % alignof(OLECHAR) == 0);

// Valid only for a string made by SysAllocStringLen: a plain wide literal has no header in front
// of it. Callers filter out null first.
StringHeader* headerOf(BSTR text) { return reinterpret_cast<StringHeader*>(text) - 1; }

} // namespace

BSTR SysAllocStringLen(const OLECHAR* text, UINT length)
{
    // A length of 3 takes 4 + (3 + 1) * 4 = 20 bytes.
    void* block = std::malloc(sizeof(StringHeader) + (std::size_t{length} + 1) * sizeof(OLECHAR));
    if (block == nullptr)
        return nullptr;
    auto* header = static_cast<StringHeader*>(block);
    header->length = length;
    BSTR chars = reinterpret_cast<BSTR>(header + 1);
    // Without a text the caller gets zeroed characters of the full length to fill in.
    if (text != nullptr)
        std::wmemcpy(chars, text, length);
    else
        std::wmemset(chars, 0, length);
    chars[length] = L'\0';
    return chars;
}

BSTR SysAllocString(LPCOLESTR text)
{
    if (text == nullptr)
        return nullptr;
    return SysAllocStringLen(text, static_cast<UINT>(std::wcslen(text)));
}

void SysFreeString(BSTR text)
{
    if (text != nullptr)
        std::free(headerOf(text));
}

// The stored length counts null characters inside the text, where wcslen would stop at the first.
UINT SysStringLen(BSTR text) { return text == nullptr ? 0 : headerOf(text)->length; }

// ----- variants ------------------------------------------------------------

void VariantInit(VARIANT* v)
{
    if (v == nullptr)
        return;
    std::memset(v, 0, sizeof *v);
    v->vt = VT_EMPTY;
}

HRESULT VariantClear(VARIANT* v)
{
    if (v == nullptr)
        return E_INVALIDARG;
    // These three types own something; a number, for example, falls through to the plain reset
    // below.
    switch (v->vt) {
    case VT_BSTR: SysFreeString(v->bstrVal); break;
    case VT_UNKNOWN:
        if (v->punkVal != nullptr)
            v->punkVal->Release();
        break;
    case VT_DISPATCH:
        if (v->pdispVal != nullptr)
            v->pdispVal->Release();
        break;
    default: break;
    }
    // Back to VT_EMPTY, so that clearing the same variant again releases nothing twice.
    VariantInit(v);
    return S_OK;
}

// ----- error objects -------------------------------------------------------

namespace {

using arx::automation::Object;
using arx::automation::Ref;

class ErrorInfo final : public Object<IErrorInfo> {
public:
    ErrorInfo(std::wstring source, std::wstring description)
        : m_source(std::move(source)), m_description(std::move(description))
    {}

    STDMETHOD(GetGUID)(GUID* iid) override
    {
        if (iid == nullptr)
            return E_POINTER;
        *iid = GUID{};
        return S_OK;
    }
    STDMETHOD(GetSource)(BSTR* source) override { return arx::automation::giveString(m_source, source); }
    STDMETHOD(GetDescription)(BSTR* description) override
    {
        return arx::automation::giveString(m_description, description);
    }
    STDMETHOD(GetHelpFile)(BSTR* helpFile) override { return arx::automation::giveString(L"", helpFile); }
    STDMETHOD(GetHelpContext)(DWORD* helpContext) override
    {
        if (helpContext == nullptr)
            return E_POINTER;
        *helpContext = 0;
        return S_OK;
    }

private:
    std::wstring m_source;
    std::wstring m_description;
};

// Each thread's error object; its reference goes when the thread ends.
thread_local Ref<IErrorInfo> threadError;

} // namespace

// Collecting moves the slot's reference to the caller, who must release it. A second call in a row
// therefore answers S_FALSE with null.
HRESULT GetErrorInfo(ULONG reserved, IErrorInfo** info)
{
    if (info == nullptr)
        return E_POINTER;
    *info = nullptr;
    if (reserved != 0)
        return E_INVALIDARG;
    *info = threadError.detach();
    return *info != nullptr ? S_OK : S_FALSE;
}

HRESULT SetErrorInfo(ULONG reserved, IErrorInfo* info)
{
    if (reserved != 0)
        return E_INVALIDARG;
    threadError = Ref<IErrorInfo>::share(info);
    return S_OK;
}

namespace arx::automation {

IErrorInfo* makeErrorInfo(const std::wstring& source, const std::wstring& description)
{
    return new ErrorInfo(source, description);
}

HRESULT fail(HRESULT code, const std::wstring& description)
{
    // The slot takes a reference of its own, so the object outlives this local one.
    Ref<IErrorInfo> info = Ref<IErrorInfo>::adopt(makeErrorInfo(L"arxhost", description));
    (void)SetErrorInfo(0, info.get());
    return code;
}

// An empty text still gives an allocated string of length 0; null in `out` means that memory ran
// out.
HRESULT giveString(const std::wstring& text, BSTR* out)
{
    if (out == nullptr)
        return E_POINTER;
    *out = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
    return *out != nullptr ? S_OK : E_OUTOFMEMORY;
}

} // namespace arx::automation
