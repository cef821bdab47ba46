// Run-time classes: each host class names itself, its parent and its DXF name.
//
// AcRxObject is the root of every host class that a module tests at run time.
// Each class has a static desc() with its AcRxClass and an isA() that answers
// the object's own class; cast() answers the object as that class or null.
// Nothing else of the platform's run-time system (protocol extensions,
// dictionaries of classes) is provided.
#pragma once

#include "arx/status.h"

class AcRxClass {
public:
    AcRxClass(const ACHAR* name, const ACHAR* dxfName, const AcRxClass* parent);
    AcRxClass(const AcRxClass&) = delete;
    AcRxClass& operator=(const AcRxClass&) = delete;

    // The class name ("AcDbPolyline").
    const ACHAR* name() const { return m_name; }
    // The DXF name of objects of exactly this class ("LWPOLYLINE"); an empty
    // string for abstract classes.
    const ACHAR* dxfName() const { return m_dxfName; }
    const AcRxClass* myParent() const { return m_parent; }
    // True for this class itself and for every class below `other`.
    bool isDerivedFrom(const AcRxClass* other) const;

private:
    const ACHAR* m_name;
    const ACHAR* m_dxfName;
    const AcRxClass* m_parent;
};

// Declares desc(), cast() and isA() in a class body.
#define ARX_DECLARE_MEMBERS(CLASS)                                                                                     \
public:                                                                                                                \
    static AcRxClass* desc();                                                                                          \
    static CLASS* cast(const AcRxObject* obj)                                                                          \
    {                                                                                                                  \
        return (obj && obj->isKindOf(CLASS::desc())) ? static_cast<CLASS*>(const_cast<AcRxObject*>(obj)) : nullptr;    \
    }                                                                                                                  \
    AcRxClass* isA() const override

#define ARX_RX_WIDE_(s) L##s
#define ARX_RX_WIDE(s) ARX_RX_WIDE_(s)
#define ARX_RX_STR(x) #x

// Defines them in one source file. PARENT is the parent class, DXFNAME a
// wide string literal.
#define ARX_DEFINE_MEMBERS(CLASS, PARENT, DXFNAME)                                                                     \
    AcRxClass* CLASS::desc()                                                                                           \
    {                                                                                                                  \
        static AcRxClass cls(ARX_RX_WIDE(ARX_RX_STR(CLASS)), DXFNAME, PARENT::desc());                                 \
        return &cls;                                                                                                   \
    }                                                                                                                  \
    AcRxClass* CLASS::isA() const { return CLASS::desc(); }

class AcRxObject {
public:
    virtual ~AcRxObject() = default;

    static AcRxClass* desc();
    static AcRxObject* cast(const AcRxObject* obj) { return const_cast<AcRxObject*>(obj); }
    virtual AcRxClass* isA() const;

    bool isKindOf(const AcRxClass* cls) const { return isA()->isDerivedFrom(cls); }

    // A copy of the object. For database objects the copy belongs to no
    // database and is open for write (the caller deletes it); null when the
    // class cannot be copied.
    virtual AcRxObject* clone() const { return nullptr; }
};
