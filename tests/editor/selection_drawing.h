// A small drawing built in code for the selection and recognition tests:
// layers, rectangles, texts and the other kinds, in model space, paper space
// or a block definition, and made the working drawing of the editor.
#pragma once

#include <memory>
#include <string>

#include "arx/database.h"
#include "arx/dbents.h"
#include "arx/symtab.h"

namespace selectiontest {

// Where an entity goes.
enum class Space { Model, Paper, Block };

class Drawing {
public:
    Drawing();
    ~Drawing();

    AcDbDatabase* db() const { return m_db.get(); }

    // Adds a layer unless it is there already.
    void layer(const wchar_t* name);

    // A lightweight polyline through the rectangle's corners.
    AcDbObjectId rectangle(const wchar_t* layer, double x0, double y0, double x1, double y1, bool closed = true,
                           Space space = Space::Model);
    // A left-aligned text; with the text box model its box is
    // (x, y) to (x + 0.6 * height * length, y + height) for Latin letters.
    AcDbObjectId text(const wchar_t* layer, double x, double y, const wchar_t* string, double height = 1.0,
                      double rotation = 0.0, Space space = Space::Model);
    AcDbObjectId line(const wchar_t* layer, double x0, double y0, double x1, double y1);
    AcDbObjectId circle(const wchar_t* layer, double x, double y, double radius);
    AcDbObjectId polyline2d(const wchar_t* layer, double x0, double y0, double x1, double y1, bool closed);
    AcDbObjectId insert(const wchar_t* layer, double x, double y);

    AcDbObjectId append(AcDbEntity* entity, const wchar_t* layer, Space space = Space::Model);

private:
    AcDbObjectId blockId();
    std::unique_ptr<AcDbDatabase> m_db;
    AcDbObjectId m_block;
};

// Makes the database the editor's working database (null: none).
void setWorkingDatabase(AcDbDatabase* db);

} // namespace selectiontest
