// Header variables: the few the database holds, the rest kept in file order.
#include "loadsave.h"

namespace arx::dxf {
namespace {

// Takes codes 10, 20 and 30 in whatever order they come. A coordinate that is absent stays 0, and
// of a repeated code the last one counts: 10=5 and 20=7 without a 30 give (5, 7, 0).
AcGePoint3d pointOf(const Record& r)
{
    double xyz[3] = {0, 0, 0};
    for (const Tag& t : r.tags) {
        if (t.code == 10)
            xyz[0] = t.real;
        else if (t.code == 20)
            xyz[1] = t.real;
        else if (t.code == 30)
            xyz[2] = t.real;
    }
    return {xyz[0], xyz[1], xyz[2]};
}

} // namespace

// Sets what the database holds, then keeps the variable in c.doc->header as well, even one the
// database took, because saveHeader() takes the order of the variables from that list.
void loadHeaderVariable(LoadContext& c, const Record& r)
{
    KeptDocument::Variable var;
    var.name.assign(r.type);
    // The values are copied into strings of their own, since the record's views into the file's
    // text do not outlast the record.
    for (const Tag& t : r.tags)
        var.values.push_back({t.code, std::string(t.kept())});
    const std::string& name = var.name;
    // A variable without values gives an empty text here, so an empty $ACADVER counts as unknown
    // and becomes AC1009 with a warning.
    const std::string first = r.tags.empty() ? std::string() : std::string(r.tags.front().text);
    if (name == "$ACADVER") {
        std::string version = first;
        // "AC" and four digits. With the length fixed, comparing the strings orders them as
        // numbers would: AC1006 becomes AC1009, AC1015 stays, AC1035 becomes AC1032.
        const bool known = version.size() == 6 && version.rfind("AC", 0) == 0
                           && version.find_first_not_of("0123456789", 2) == std::string::npos;
        // Versions before R12 read as R12; versions after R2018 as R2018,
        // whose layout newer ones keep.
        if (!known || version < "AC1009")
            version = "AC1009";
        else if (version > "AC1032")
            version = "AC1032";
        if (version != first)
            c.warn(DxfWarningCode::UnknownVersion, r.where, {first, version});
        DatabaseAccess::setDxfVersion(*c.db, wide(version));
        // Tested after the clamping, so it holds for AC1009 alone. entityOwner() then ignores the
        // 330 tags.
        c.r12 = version <= "AC1009";
    } else if (name == "$DWGCODEPAGE") {
        // A code page without a codec keeps the file's own spelling. One named in the read options
        // replaces this value once the whole file is read.
        auto codec = TextCodec::forCodePage(first);
        DatabaseAccess::setCodePage(*c.db, wide(codec ? codec->name() : first));
    } else if (name == "$HANDSEED") {
        std::uint64_t h = 0;
        if (parseHandle(first, h)) {
            c.db->setHandseed(AcDbHandle(h));
            c.doc->readSeed = h;
        } else
            c.warn(DxfWarningCode::HandseedNoHandle, r.where, {first});
    } else if (name == "$EXTMIN") {
        c.db->setExtmin(pointOf(r));
    } else if (name == "$EXTMAX") {
        c.db->setExtmax(pointOf(r));
    } else if (name == "$PEXTMIN") {
        c.db->setPextmin(pointOf(r));
    } else if (name == "$PEXTMAX") {
        c.db->setPextmax(pointOf(r));
    } else if (name == "$TILEMODE") {
        if (!r.tags.empty())
            c.db->setTilemode(r.tags.front().integer != 0);
    } else if (name == "$CLAYER") {
        // doc->name only carries the layer's name as far as finish(), which looks it up, warns if
        // it is missing and clears the field.
        c.doc->name = first; // resolved once the layers are loaded
    }
    // A repeated variable keeps its first place in the order but takes the later values, matching
    // the database, which was already set from them above.
    for (auto& v : c.doc->header)
        if (v.name == name) {
            // Must come before the move, as `name` refers into `var`.
            c.warn(DxfWarningCode::HeaderVariableTwice, r.where, {name});
            v = std::move(var);
            return;
        }
    c.doc->header.push_back(std::move(var));
}

void saveHeader(SaveContext& c)
{
    c.w.string(0, "SECTION");
    c.w.string(2, "HEADER");
    // Layer 0 stands in when no current layer is set or its record cannot be opened.
    std::string clayer = "0";
    AcDbLayerTableRecord* layer = nullptr;
    if (!c.db->clayer().isNull() && acdbOpenObject(layer, c.db->clayer(), AcDb::kForRead) == Acad::eOk) {
        clayer = narrow(layer->getName());
        layer->close();
    }
    auto codec = TextCodec::forCodePage(narrow(DatabaseAccess::codePage(*c.db)));
    const std::string codePage = codec && !codec->isUtf8() ? codec->name() : "ANSI_1252";
    auto point = [&](const AcGePoint3d& p) { c.w.point(10, p.x, p.y, p.z); };
    // Writes a variable the database holds; false for the others.
    auto modelled = [&](const std::string& name) {
        // Writes the value only; the caller has already written the 9 tag with the name. The
        // database's present value wins over the one kept from the file.
        if (name == "$ACADVER")
            c.w.string(1, c.version);
        else if (name == "$DWGCODEPAGE")
            c.w.string(3, codePage);
        else if (name == "$HANDSEED")
            c.w.string(5, formatHandle(c.seed ? c.seed : c.db->handseed().value()));
        else if (name == "$EXTMIN")
            point(c.db->extmin());
        else if (name == "$EXTMAX")
            point(c.db->extmax());
        else if (name == "$PEXTMIN")
            point(c.db->pextmin());
        else if (name == "$PEXTMAX")
            point(c.db->pextmax());
        else if (name == "$TILEMODE")
            c.w.integer(70, c.db->tilemode() ? 1 : 0);
        else if (name == "$CLAYER")
            c.w.string(8, clayer);
        else if (name == "$HANDLING")
            c.w.integer(70, 1);
        else
            return false;
        return true;
    };
    // Added when the kept header lacks them. $PEXTMIN and $PEXTMAX are not listed, so they go out
    // only if the file had them.
    static const char* const kOwn[] = {"$ACADVER", "$DWGCODEPAGE", "$HANDSEED", "$EXTMIN",
                                       "$EXTMAX",  "$TILEMODE",    "$CLAYER"};
    std::vector<std::string> written;
    const auto* doc = dynamic_cast<const KeptDocument*>(DatabaseAccess::keptHeader(*c.db).get());
    if (doc && !doc->fresh) {
        // A reader decodes what comes before $ACADVER and $DWGCODEPAGE in a
        // code page it can only guess: texts there go out as ASCII, any other
        // character as its \U+XXXX escape.
        const auto ascii = TextCodec::forCodePage("US-ASCII");
        const TextCodec* own = c.w.codec();
        bool version = false, codePage = false;
        if (ascii)
            c.w.setCodec(&*ascii);
        for (const auto& v : doc->header) {
            c.w.string(9, v.name);
            if (!modelled(v.name))
                for (const auto& t : v.values)
                    c.w.tag(t);
            written.push_back(v.name);
            version = version || v.name == "$ACADVER";
            codePage = codePage || v.name == "$DWGCODEPAGE";
            if (version && codePage)
                c.w.setCodec(own);
        }
        // Needed when the kept header lacks one of the two variables: the loop then never switched
        // back, and the rest of the drawing would go out as ASCII.
        c.w.setCodec(own);
    }
    auto add = [&](const char* name) {
        if (std::find(written.begin(), written.end(), name) != written.end())
            return;
        c.w.string(9, name);
        modelled(name);
        written.emplace_back(name);
    };
    for (const char* name : kOwn)
        add(name);
    if (c.r12)
        add("$HANDLING");
    // A drawing that was read has its $INSBASE, if any, among the kept variables written above.
    if (!doc || doc->fresh) {
        c.w.string(9, "$INSBASE");
        c.w.point(10, 0.0, 0.0, 0.0);
    }
    c.w.string(0, "ENDSEC");
}

} // namespace arx::dxf
