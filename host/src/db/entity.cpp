// AcDbEntity's layer and colour, the generic kinds, and the seldom set plane fields.
#include "arx/entity.h"

#include <array>
#include <cmath>
#include <cwchar>
#include <functional>
#include <mutex>
#include <string_view>
#include <unordered_set>

#include "arx/database.h"
#include "arx/dbents.h"
#include "arx/symtab.h"
#include "internal.h"

ARX_DEFINE_MEMBERS(AcDbEntity, AcDbObject, L"")
ARX_DEFINE_MEMBERS(AcDbGenericEntity, AcDbEntity, L"")
ARX_DEFINE_MEMBERS(AcDbGenericObject, AcDbObject, L"")

namespace arx {

// A name as entities hold it (layers, text styles): each spelling once for
// the whole process, since a drawing's entities name the same few over and
// over. The names are never let go: entities left to the end of the process
// still point at them.
const std::wstring* keptName(const ACHAR* name)
{
    // The last few met on this thread, looked at first: a drawing's entities
    // take turns among a few layers.
    constexpr std::size_t kRecent = 4;
    thread_local std::array<const std::wstring*, kRecent> recent{};
    thread_local std::size_t next = 0;
    for (const std::wstring* r : recent)
        if (r && std::wcscmp(r->c_str(), name) == 0)
            return r;
    struct Hash {
        using is_transparent = void;
        std::size_t operator()(std::wstring_view s) const noexcept { return std::hash<std::wstring_view>()(s); }
    };
    static std::mutex lock;
    static auto* names = new std::unordered_set<std::wstring, Hash, std::equal_to<>>;
    const std::wstring_view key(name);
    const std::lock_guard<std::mutex> hold(lock);
    auto found = names->find(key);
    if (found == names->end())
        found = names->emplace(key).first;
    recent[next] = &*found;
    next = (next + 1) % kRecent;
    return &*found;
}

SeldomFields::SeldomFields(const SeldomFields& other) : m_p(other.m_p ? std::make_unique<Fields>(*other.m_p) : nullptr)
{}

SeldomFields& SeldomFields::operator=(const SeldomFields& other)
{
    if (this != &other)
        m_p = other.m_p ? std::make_unique<Fields>(*other.m_p) : nullptr;
    return *this;
}

SeldomFields::Fields& SeldomFields::fields()
{
    if (!m_p)
        m_p = std::make_unique<Fields>();
    return *m_p;
}

// A default value set on a text without the fields leaves them unmade. A
// negative zero is no default: it is written back as read.
namespace {
bool same(double a, double b) { return a == b && std::signbit(a) == std::signbit(b); }
} // namespace

void SeldomFields::setNormal(const AcGeVector3d& n)
{
    if (m_p || !same(n.x, 0.0) || !same(n.y, 0.0) || !same(n.z, 1.0))
        fields().normal = n;
}

void SeldomFields::setOblique(double angle)
{
    if (m_p || !same(angle, 0.0))
        fields().oblique = angle;
}

void SeldomFields::setThickness(double t)
{
    if (m_p || !same(t, 0.0))
        fields().thickness = t;
}

Acad::ErrorStatus setSeldomNormal(const AcDbObject* object, SeldomFields& rare, const AcGeVector3d& n)
{
    if (!object->isWriteEnabled())
        return Acad::eNotOpenForWrite;
    if (n.isZeroLength())
        return Acad::eInvalidInput;
    rare.setNormal(n.normal());
    return Acad::eOk;
}

Acad::ErrorStatus setSeldomThickness(const AcDbObject* object, SeldomFields& rare, double thickness)
{
    if (!object->isWriteEnabled())
        return Acad::eNotOpenForWrite;
    rare.setThickness(thickness);
    return Acad::eOk;
}

Acad::ErrorStatus setSeldomOblique(const AcDbObject* object, SeldomFields& rare, double angle)
{
    if (!object->isWriteEnabled())
        return Acad::eNotOpenForWrite;
    rare.setOblique(angle);
    return Acad::eOk;
}

} // namespace arx

AcDbEntity::~AcDbEntity() = default;

AcDbObjectId AcDbEntity::layerId() const
{
    AcDbDatabase* db = database();
    if (!db)
        return {};
    AcDbObjectId id;
    if (AcDbLayerTable* layers = arx::peekAs<AcDbLayerTable>(db->layerTableId()))
        layers->getAt(layer(), id);
    return id;
}

Acad::ErrorStatus AcDbEntity::setLayer(const ACHAR* name, bool)
{
    if (Acad::ErrorStatus es = assertWriteEnabled(); es != Acad::eOk)
        return es;
    if (!name || !*name)
        return Acad::eInvalidInput;
    if (AcDbDatabase* db = database()) {
        AcDbLayerTable* layers = arx::peekAs<AcDbLayerTable>(db->layerTableId());
        AcDbObjectId id;
        if (!layers || layers->getAt(name, id) != Acad::eOk)
            return Acad::eKeyNotFound;
        m_layer = arx::keptName(arx::peekAs<AcDbLayerTableRecord>(id)->getName());
        return Acad::eOk;
    }
    m_layer = arx::keptName(name);
    return Acad::eOk;
}

Acad::ErrorStatus AcDbEntity::setLayer(AcDbObjectId layerId, bool)
{
    if (Acad::ErrorStatus es = assertWriteEnabled(); es != Acad::eOk)
        return es;
    AcDbLayerTableRecord* rec = arx::peekAs<AcDbLayerTableRecord>(layerId);
    if (!rec || rec->isErased())
        return Acad::eInvalidInput;
    if (database() && layerId.database() != database())
        return Acad::eWrongDatabase;
    m_layer = arx::keptName(rec->getName());
    return Acad::eOk;
}

Acad::ErrorStatus AcDbEntity::setColorIndex(Adesk::UInt16 index, bool)
{
    return arx::setMember(this, m_color, index, index <= 256);
}

Acad::ErrorStatus AcDbEntity::getGeomExtents(AcDbExtents&) const { return Acad::eInvalidExtents; }

Acad::ErrorStatus AcDbEntity::transformBy(const AcGeMatrix3d&) { return Acad::eNotApplicable; }

Acad::ErrorStatus AcDbEntity::getTransformedCopy(const AcGeMatrix3d& xform, AcDbEntity*& copy) const
{
    copy = AcDbEntity::cast(clone());
    if (!copy)
        return Acad::eNotApplicable;
    Acad::ErrorStatus es = copy->transformBy(xform);
    if (es != Acad::eOk) {
        delete copy;
        copy = nullptr;
    }
    return es;
}

Acad::ErrorStatus AcDbGenericEntity::getGeomExtents(AcDbExtents& extents) const
{
    if (!m_extents.isValid())
        return Acad::eInvalidExtents;
    extents = m_extents;
    return Acad::eOk;
}
