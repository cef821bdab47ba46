// Test helpers: drawings and files as comparable text.
#include "describe.h"

#include <algorithm>
#include <fstream>
#include <sstream>

#include "base/utf8.h"
#include "dxf/structure.h"
#include "support/dbaccess.h"

namespace dxftest {
namespace {

// Real numbers in entity descriptions and in file tags go through the same formatter, so equal
// values give equal text.
std::string num(double v) { return arx::dxf::formatDouble(v); }
std::string triple(double x, double y, double z)
{
    std::string text = "(";
    text += num(x);
    text += ',';
    text += num(y);
    text += ',';
    text += num(z);
    text += ')';
    return text;
}
std::string pt(const AcGePoint3d& p) { return triple(p.x, p.y, p.z); }
std::string vec(const AcGeVector3d& p) { return triple(p.x, p.y, p.z); }

} // namespace

// Expects a non-null entity already open for read, and leaves it open. The class tests run one
// after another and append their own part, so a kind with no branch here still yields its class
// name, layer and colour.
std::string describe(const AcDbEntity* e)
{
    std::ostringstream s;
    s << arx::toUtf8(e->isA()->name()) << " layer=" << arx::toUtf8(e->layer()) << " color=" << e->colorIndex();
    if (auto* g = AcDbGenericEntity::cast(e))
        s << " " << arx::toUtf8(g->genericDxfName());
    if (auto* l = AcDbLine::cast(e))
        s << " " << pt(l->startPoint()) << pt(l->endPoint()) << vec(l->normal());
    if (auto* a = AcDbArc::cast(e))
        s << " " << pt(a->center()) << num(a->radius()) << " " << num(a->startAngle()) << " " << num(a->endAngle());
    else if (auto* c = AcDbCircle::cast(e))
        s << " " << pt(c->center()) << num(c->radius());
    if (auto* p = AcDbPolyline::cast(e)) {
        s << (p->isClosed() ? " closed" : " open") << " elev=" << num(p->elevation());
        // Vertices of this class are plane points, so the elevation printed once above stands for
        // their z. Bulge and both widths are included, so two outlines with equal points but a
        // different arc segment compare as different.
        for (unsigned i = 0; i < p->numVerts(); ++i) {
            AcGePoint2d q;
            double b = 0, sw = 0, ew = 0;
            p->getPointAt(i, q);
            p->getBulgeAt(i, b);
            p->getWidthsAt(i, sw, ew);
            s << " [" << num(q.x) << "," << num(q.y) << " b" << num(b) << " w" << num(sw) << "/" << num(ew) << "]";
        }
    }
    if (auto* t = AcDbText::cast(e))
        s << " " << pt(t->position()) << " '" << arx::toUtf8(t->textStringConst()) << "' h" << num(t->height()) << " r"
          << num(t->rotation()) << " " << arx::toUtf8(t->textStyleName()) << " " << t->horizontalMode() << "/"
          << t->verticalMode() << pt(t->alignmentPoint());
    if (auto* m = AcDbMText::cast(e))
        s << " " << pt(m->location()) << " '" << arx::toUtf8(m->contents()) << "' h" << num(m->textHeight()) << " r"
          << num(m->rotation());
    if (auto* b = AcDbBlockReference::cast(e)) {
        // The block is written by name, since object ids differ from one database to the next. The
        // question mark remains when the record cannot be opened, so the reference keeps its
        // position, scales and rotation in the text.
        std::string name = "?";
        AcDbBlockTableRecord* r = nullptr;
        if (acdbOpenObject(r, b->blockTableRecord(), AcDb::kForRead) == Acad::eOk) {
            name = arx::toUtf8(r->getName());
            r->close();
        }
        s << " " << name << pt(b->position()) << " s" << num(b->scaleFactors().sx) << "," << num(b->scaleFactors().sy)
          << "," << num(b->scaleFactors().sz) << " r" << num(b->rotation());
    }
    auto old = [&](auto* p) {
        s << (p->isClosed() ? " closed" : " open");
        for (unsigned i = 0; i < p->numVerts(); ++i) {
            AcDbPolylineVertexData v;
            p->vertexAt(i, v);
            s << " [" << pt(v.position) << " b" << num(v.bulge) << " f" << v.flags << "]";
        }
    };
    if (auto* p = AcDb2dPolyline::cast(e))
        old(p);
    if (auto* p = AcDb3dPolyline::cast(e))
        old(p);
    return s.str();
}

std::map<std::string, std::string> describeEntities(AcDbDatabase* db)
{
    std::map<std::string, std::string> out;
    AcDbBlockTable* bt = nullptr;
    if (db->getSymbolTable(bt, AcDb::kForRead) != Acad::eOk)
        return out;
    // The ids are gathered first and the table closed before a record is opened. The block records
    // below are treated the same way, so no container is held open while its entities are
    // described.
    std::vector<AcDbObjectId> blocks = arx::db::SymbolTableAccess::recordIds(*bt);
    bt->close();
    for (AcDbObjectId bid : blocks) {
        AcDbBlockTableRecord* btr = nullptr;
        if (acdbOpenObject(btr, bid, AcDb::kForRead) != Acad::eOk)
            continue;
        const std::string block = arx::toUtf8(btr->getName());
        std::vector<AcDbObjectId> ids = arx::db::SymbolTableAccess::entityIds(*btr);
        btr->close();
        for (AcDbObjectId id : ids) {
            AcDbEntity* e = nullptr;
            if (acdbOpenObject(e, id, AcDb::kForRead) != Acad::eOk)
                continue;
            out[arx::dxf::formatHandle(id.handle().value())] = block + ": " + describe(e);
            e->close();
        }
    }
    return out;
}

std::map<std::string, std::string> recordsByHandle(std::string_view dxf)
{
    using namespace arx::dxf;
    std::map<std::string, std::string> out;
    TagReader tags(dxf);
    StructureReader r(tags);
    // An Error event ends the loop like End does, so a damaged file gives the records read before
    // the damage. Table heads are taken along with plain records because they can carry handles
    // too.
    for (auto e = r.next(); e != StructureReader::Event::End && e != StructureReader::Event::Error; e = r.next()) {
        if (e != StructureReader::Event::Record && e != StructureReader::Event::TableBegin)
            continue;
        auto one = [&](const Record& rec) {
            std::vector<std::string> items;
            std::string handle;
            bool inSubclass = false, inGroup = false, inMText = false;
            // MTEXT's text is compared whole: where a writer cuts it into its 3
            // and 1 chunks is its own choice, and a cut may split an escape.
            std::string mtext;
            for (const Tag& t : rec.tags) {
                if (t.code == 100 || t.code == 1001)
                    inMText = rec.type == "MTEXT" && t.code == 100 && t.text == "AcDbMText";
                // Chunks are joined in file order and kept out of the sorted items: 3=abc followed
                // by 1=de ends up as text=abcde, the same as a single 1=abcde.
                if (inMText && (t.code == 3 || t.code == 1)) {
                    mtext.append(t.text);
                    continue;
                }
                // Owners outside OBJECTS are their containers, which the entity
                // comparison checks. LibreCAD gives its paper space BLOCK the owner
                // 1B, which is no block record, table records the owner 2 whatever
                // their table, and entities none; the writer names the real ones.
                if (t.code == 100)
                    inSubclass = true;
                // A 102 value starting with a brace opens a group, and the closing one, which
                // starts otherwise, ends it. A 330 inside such a group is not the owner and stays
                // in the comparison.
                if (t.code == 102)
                    inGroup = !t.text.empty() && t.text.front() == '{';
                if (t.code == 330 && !inSubclass && !inGroup && r.section() != "OBJECTS")
                    continue;
                // The first match wins, so a later 5 in the same record cannot replace the handle.
                // DIMSTYLE has its handle under 105.
                if ((t.code == 5 || (t.code == 105 && rec.type == "DIMSTYLE")) && handle.empty())
                    handle = std::string(t.text);
                // Numbers are rebuilt from their parsed value, so 1 and 1.0 under a coordinate
                // code, or an integer with padding before it, compare equal. Other types keep the
                // text as read.
                std::string v(t.text);
                if (t.type == ValueType::Double)
                    v = formatDouble(t.real);
                else if (isNumeric(t.type))
                    v = std::to_string(t.integer);
                items.push_back(std::to_string(t.code) + "=" + v);
            }
            if (handle.empty())
                return;
            if (rec.type == "MTEXT") {
                std::string decoded;
                if (decodeEscapes(mtext, decoded))
                    mtext.swap(decoded);
                items.push_back("text=" + mtext);
            }
            // Sorting removes the order of the tags, so two writers that emit the same tags in a
            // different order agree. A second record with the same handle replaces the first in
            // the map.
            std::sort(items.begin(), items.end());
            std::string all(rec.type);
            for (auto& i : items)
                all += " " + i;
            out[handle] = all;
        };
        one(r.record());
        for (const auto& c : r.record().children)
            one(c);
    }
    return out;
}

std::string readFile(const std::string& path)
{
    // Binary mode keeps line ends as they are on disk, which byte comparisons need. A file that
    // cannot be opened gives an empty string.
    std::ifstream f(path, std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

} // namespace dxftest
