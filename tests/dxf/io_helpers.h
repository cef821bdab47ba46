// Builders shared by the reader and writer tests: drawings from DXF text
// lines, a new drawing with a few entities and the module's store, and
// small views of written DXF.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "arx/db.h"
#include "base/utf8.h"
#include "describe.h"
#include "dxf/dxf.h"
#include "dxf/structure.h"
#include "support/dbaccess.h"
#include "support/entities.h"

namespace dxftest {

// DXF text from alternating group codes and values, one per line.
inline std::string dxfLines(std::initializer_list<std::string_view> lines)
{
    std::string s;
    for (std::string_view l : lines) {
        s.append(l);
        s.push_back('\n');
    }
    return s;
}

// A whole R12-style file around ENTITIES records given as code/value lines.
inline std::string entitiesFile(std::string_view version, std::string_view records)
{
    std::string s = "  0\nSECTION\n  2\nHEADER\n  9\n$ACADVER\n  1\n" + std::string(version) + "\n  0\nENDSEC\n";
    s += "  0\nSECTION\n  2\nENTITIES\n";
    s += records;
    s += "  0\nENDSEC\n  0\nEOF\n";
    return s;
}

using arx::test::appendEntity;

// The module's store as the module makes it: the named dictionary
// "VORA_DATATABLES" holding three data tables, filled with a few rows.
// Answers the store's dictionary.
inline AcDbObjectId addStore(AcDbDatabase* db, AcDbObjectId outline)
{
    AcDbDictionary* nod = nullptr;
    if (db->getNamedObjectsDictionary(nod, AcDb::kForWrite) != Acad::eOk)
        return {};
    auto* store = new AcDbDictionary();
    AcDbObjectId storeId;
    const bool added = nod->setAt(L"VORA_DATATABLES", store, storeId) == Acad::eOk;
    nod->close();
    if (!added) {
        delete store;
        return {};
    }
    auto* project = new AcDbDataTable();
    project->appendColumn(AcDbDataCell::kCharPtr, L"code");
    project->appendColumn(AcDbDataCell::kCharPtr, L"name");
    AcDbDataCellArray p;
    p.append(AcDbDataCell(L"P-2026"));
    p.append(AcDbDataCell(L"东区 项目"));
    project->appendRow(p, true);
    auto* items = new AcDbDataTable();
    items->appendColumn(AcDbDataCell::kSoftPtrId, L"objId");
    items->appendColumn(AcDbDataCell::kCharPtr, L"name");
    items->appendColumn(AcDbDataCell::kInteger, L"mode");
    items->appendColumn(AcDbDataCell::kDouble, L"height");
    items->appendColumn(AcDbDataCell::kBool, L"done");
    items->appendColumn(AcDbDataCell::kPoint, L"at");
    AcDbDataCellArray r;
    r.append(AcDbDataCell(AcDbSoftPointerId(outline)));
    r.append(AcDbDataCell(L"一号楼"));
    r.append(AcDbDataCell(2));
    r.append(AcDbDataCell(0.1 + 0.2));
    r.append(AcDbDataCell(true));
    r.append(AcDbDataCell(AcGePoint3d(1.5, -2.25, 1e-300)));
    items->appendRow(r, true);
    auto* empty = new AcDbDataTable();
    empty->appendColumn(AcDbDataCell::kCharPtr, L"code");
    AcDbObjectId id;
    store->setAt(L"project", project, id);
    project->close();
    store->setAt(L"items", items, id);
    items->close();
    store->setAt(L"empty", empty, id);
    empty->close();
    store->close();
    return storeId;
}

// A new drawing: a closed polyline with an arc, a text, a line.
inline std::unique_ptr<AcDbDatabase> newDrawing(AcDbObjectId* outline = nullptr)
{
    auto db = std::make_unique<AcDbDatabase>(true, true);
    auto* pl = new AcDbPolyline();
    pl->addVertexAt(0, AcGePoint2d(0.1, 0.2), 0.0);
    pl->addVertexAt(1, AcGePoint2d(10.0 / 3.0, 0.2), 1.0);
    pl->addVertexAt(2, AcGePoint2d(10.0 / 3.0, 7.7), 0.0);
    pl->setClosed(true);
    const AcDbObjectId id = appendEntity(db.get(), pl);
    if (outline)
        *outline = id;
    auto* t = new AcDbText();
    t->setPosition(AcGePoint3d(1.0 / 7.0, 2.0, 0.0));
    t->setTextString(L"一号楼 Ä");
    t->setHeight(2.5);
    appendEntity(db.get(), t);
    appendEntity(db.get(), new AcDbLine(AcGePoint3d(0, 0, 0), AcGePoint3d(1e-17, 123456789.123456789, 0)));
    return db;
}

inline std::string write(AcDbDatabase* db, const arx::DxfWriteOptions& options = {})
{
    std::string out;
    std::wstring error;
    EXPECT_EQ(arx::writeDxfBytes(db, out, options, &error), Acad::eOk) << arx::toUtf8(error);
    return out;
}

inline arx::DxfReadResult read(std::string_view bytes, const arx::DxfReadOptions& options = {})
{
    arx::DxfReadResult r = arx::readDxfBytes(bytes, options);
    EXPECT_TRUE(r.database) << arx::toUtf8(r.errorText);
    return r;
}

// The ASCII record of the object with `handle` as its lines ("  0", "DATATABLE", ...).
inline std::vector<std::string> recordLines(std::string_view dxf, std::string_view handle)
{
    std::vector<std::string> lines;
    std::size_t pos = 0;
    while (pos < dxf.size()) {
        std::size_t e = dxf.find('\n', pos);
        if (e == std::string_view::npos)
            e = dxf.size();
        lines.emplace_back(dxf.substr(pos, e - pos));
        pos = e + 1;
    }
    for (std::size_t i = 0; i + 3 < lines.size(); i += 2) {
        if (lines[i] != "  0" || lines[i + 2] != "  5" || lines[i + 3] != handle)
            continue;
        std::size_t end = i + 2;
        while (end + 1 < lines.size() && lines[end] != "  0")
            end += 2;
        return {lines.begin() + static_cast<long>(i), lines.begin() + static_cast<long>(end)};
    }
    return {};
}

// Whole files compared, a failure showing where they part.
inline ::testing::AssertionResult sameBytes(const std::string& a, const std::string& b)
{
    if (a == b)
        return ::testing::AssertionSuccess();
    std::size_t i = 0;
    while (i < a.size() && i < b.size() && a[i] == b[i])
        ++i;
    const std::size_t from = i < 80 ? 0 : i - 80;
    return ::testing::AssertionFailure() << "sizes " << a.size() << " and " << b.size() << " part at byte " << i
                                         << ":\n"
                                         << a.substr(from, 160) << "\n----\n"
                                         << b.substr(from, 160);
}

inline std::string handleOf(AcDbObjectId id) { return arx::dxf::formatHandle(id.handle().value()); }

// The value of a header variable's first group in written ASCII DXF.
inline std::string headerValue(std::string_view dxf, std::string_view name)
{
    std::string key = "\n";
    key += name;
    key += '\n';
    std::size_t p = dxf.find(key);
    if (p == std::string_view::npos)
        return {};
    p = dxf.find('\n', p + key.size()); // past the group code
    if (p == std::string_view::npos)
        return {};
    const std::size_t e = dxf.find('\n', p + 1);
    return std::string(dxf.substr(p + 1, e - p - 1));
}

} // namespace dxftest
