// Run-time class records and the root class.
#include "arx/rx.h"

AcRxClass::AcRxClass(const ACHAR* name, const ACHAR* dxfName, const AcRxClass* parent)
    : m_name(name), m_dxfName(dxfName ? dxfName : L""), m_parent(parent)
{}

bool AcRxClass::isDerivedFrom(const AcRxClass* other) const
{
    if (!other)
        return false;
    for (const AcRxClass* c = this; c; c = c->m_parent) {
        if (c == other)
            return true;
    }
    return false;
}

AcRxClass* AcRxObject::desc()
{
    static AcRxClass cls(L"AcRxObject", L"", nullptr);
    return &cls;
}

AcRxClass* AcRxObject::isA() const { return AcRxObject::desc(); }
