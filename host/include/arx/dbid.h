// Object identity in a drawing database: handles, object ids and open modes.
//
// A handle is the object's 64-bit number inside its drawing, saved with it
// (DXF group 5, hexadecimal). An object id names one object of one database
// in memory: it stays the same for the database's life, also while the object
// is erased, and compares and hashes cheaply. The null id names nothing.
// Ids of a destroyed database must not be used.
#pragma once

#include <cstddef>
#include <functional>

#include "arx/adesk.h"
#include "arx/array.h"
#include "arx/status.h"

class AcDbDatabase;
class AcRxClass;

namespace arx {
struct ObjectStub;
namespace db {
struct IdAccess;
} // namespace db
} // namespace arx

namespace AcDb {

enum OpenMode {
    kForRead = 0,
    kForWrite = 1,
    // Opens without taking part in the reader/writer exclusion; for code that
    // only looks at identity.
    kForNotify = 2,
};

// Colour indexes with a meaning of their own.
enum { kColorByBlock = 0, kColorByLayer = 256 };

enum TextHorzMode {
    kTextLeft = 0,
    kTextCenter = 1,
    kTextRight = 2,
    kTextAlign = 3,
    kTextMid = 4,
    kTextFit = 5,
};

enum TextVertMode {
    kTextBase = 0,
    kTextBottom = 1,
    kTextVertMid = 2,
    kTextTop = 3,
};

enum Poly2dType {
    k2dSimplePoly = 0,
    k2dFitCurvePoly = 1,
    k2dQuadSplinePoly = 2,
    k2dCubicSplinePoly = 3,
};

enum Poly3dType {
    k3dSimplePoly = 0,
    k3dQuadSplinePoly = 1,
    k3dCubicSplinePoly = 2,
};

} // namespace AcDb

class AcDbHandle {
public:
    AcDbHandle() = default;
    AcDbHandle(Adesk::UInt32 low, Adesk::UInt32 high) : m_value((static_cast<Adesk::UInt64>(high) << 32) | low) {}
    explicit AcDbHandle(Adesk::UInt64 value) : m_value(value) {}
    // From hexadecimal text ("1F"); text that is not hexadecimal gives the
    // null handle.
    explicit AcDbHandle(const ACHAR* hex);

    bool isNull() const { return m_value == 0; }
    void setNull() { m_value = 0; }
    Adesk::UInt32 low() const { return static_cast<Adesk::UInt32>(m_value); }
    Adesk::UInt32 high() const { return static_cast<Adesk::UInt32>(m_value >> 32); }
    Adesk::UInt64 value() const { return m_value; }

    // Writes the handle as upper-case hexadecimal without leading zeros ("0"
    // for the null handle), as DXF writes it. Fails with eBufferTooSmall
    // (writing an empty string when length > 0) when the text and its
    // terminator do not fit in `length` characters; 17 always suffice.
    Acad::ErrorStatus getIntoAsciiBuffer(ACHAR* buffer, std::size_t length = 17) const;

    AcDbHandle& operator++()
    {
        ++m_value;
        return *this;
    }
    AcDbHandle operator++(int)
    {
        AcDbHandle old = *this;
        ++m_value;
        return old;
    }
    AcDbHandle operator+(Adesk::UInt64 n) const { return AcDbHandle(m_value + n); }
    auto operator<=>(const AcDbHandle&) const = default;
    bool operator==(const AcDbHandle&) const = default;

private:
    Adesk::UInt64 m_value = 0;
};

class AcDbObjectId {
public:
    AcDbObjectId() = default;

    static const AcDbObjectId kNull;

    bool isNull() const { return m_stub == nullptr; }
    void setNull() { m_stub = nullptr; }
    // True when the id names an object that exists (loaded, maybe erased).
    bool isValid() const;
    bool isErased() const;
    // The handle; the null handle for the null id.
    AcDbHandle handle() const;
    // The database the object belongs to; null for the null id.
    AcDbDatabase* database() const;
    // The object's class; null when the id names no object.
    AcRxClass* objectClass() const;

    // The id as one integer and back, for code that must carry it through an
    // integer (list-view item data). 0 is the null id.
    Adesk::IntPtr asOldId() const { return reinterpret_cast<Adesk::IntPtr>(m_stub); }
    AcDbObjectId& setFromOldId(Adesk::IntPtr oldId)
    {
        m_stub = reinterpret_cast<arx::ObjectStub*>(oldId);
        return *this;
    }

    // Ordered by handle, then by database, so sorted ids of one database are
    // in handle order.
    bool operator<(const AcDbObjectId& other) const;
    bool operator>(const AcDbObjectId& other) const { return other < *this; }
    bool operator<=(const AcDbObjectId& other) const { return !(other < *this); }
    bool operator>=(const AcDbObjectId& other) const { return !(*this < other); }
    bool operator==(const AcDbObjectId& other) const { return m_stub == other.m_stub; }
    bool operator!=(const AcDbObjectId& other) const { return m_stub != other.m_stub; }

private:
    // The record behind the id, for the database and the DXF layer; reached
    // through arx::db::IdAccess (db/access.h).
    friend struct arx::db::IdAccess;
    explicit AcDbObjectId(arx::ObjectStub* stub) : m_stub(stub) {}

    arx::ObjectStub* m_stub = nullptr;
};

// Ids with a reference kind, as data tables and DXF distinguish them. They
// are ids in every other respect.
class AcDbHardOwnershipId : public AcDbObjectId {
public:
    AcDbHardOwnershipId() = default;
    AcDbHardOwnershipId(const AcDbObjectId& id) : AcDbObjectId(id) {}
};
class AcDbSoftOwnershipId : public AcDbObjectId {
public:
    AcDbSoftOwnershipId() = default;
    AcDbSoftOwnershipId(const AcDbObjectId& id) : AcDbObjectId(id) {}
};
class AcDbHardPointerId : public AcDbObjectId {
public:
    AcDbHardPointerId() = default;
    AcDbHardPointerId(const AcDbObjectId& id) : AcDbObjectId(id) {}
};
class AcDbSoftPointerId : public AcDbObjectId {
public:
    AcDbSoftPointerId() = default;
    AcDbSoftPointerId(const AcDbObjectId& id) : AcDbObjectId(id) {}
};

using AcDbObjectIdArray = AcArray<AcDbObjectId>;

template <>
struct std::hash<AcDbObjectId> {
    std::size_t operator()(const AcDbObjectId& id) const noexcept
    {
        return std::hash<const void*>()(reinterpret_cast<const void*>(id.asOldId()));
    }
};
template <>
struct std::hash<AcDbHandle> {
    std::size_t operator()(const AcDbHandle& h) const noexcept { return std::hash<Adesk::UInt64>()(h.value()); }
};
