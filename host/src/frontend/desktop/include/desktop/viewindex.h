// The drawing view's index of what each space holds and where.
//
// For each layout block record the view asks about (model space, paper
// space) the index keeps the entities in drawing order, each with its box,
// layer, colour and, for texts, their height, and an R-tree over the boxes,
// so that a paint opens only the entities that meet the visible rectangle
// and can leave out or dot what is too small to see without opening it.
//
// A space is read the first time it is asked about, erased entities kept
// as places so that one brought back returns to its place in the order.
// After that the index follows the database's changes through an observer:
// the notices only note which entities changed, and the next question reads
// them again (the observer may not open objects). A change to an entity of
// a block definition moves the references' boxes, so the spaces holding
// references are read again then. Boxes are kept in single precision, rounded outwards; a polyline's
// box takes in its widths, a text's box is grown by its height and half its
// size each way, because the view's font is not the database's text model.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "arx/dbid.h"
#include "db/access.h"

class AcDbDatabase;

namespace arx::desktop {

// A box in drawing units; empty when min lies above max.
struct ViewBox {
    double minX = 0.0, minY = 0.0, maxX = -1.0, maxY = -1.0;
};

struct ViewItem {
    AcDbObjectId id;
    float minX = 0.0f, minY = 0.0f, maxX = 0.0f, maxY = 0.0f; // valid when boxed
    float textHeight = 0.0f;                                  // texts and multi-line texts
    std::uint32_t layer = 0;                                  // into ViewIndex::layerNames()
    std::uint16_t colour = 256;
    bool boxed = false; // an entity without extents is met by every question
    bool text = false;
    bool live = false; // false for an erased entity kept for its place
    bool reference = false;
};

class ViewIndex final : public arx::DatabaseObserver {
public:
    // The index of the database, made on first use and kept until the
    // database is destroyed.
    static ViewIndex& of(AcDbDatabase* db);

    explicit ViewIndex(AcDbDatabase* db);
    ~ViewIndex() override;
    ViewIndex(const ViewIndex&) = delete;
    ViewIndex& operator=(const ViewIndex&) = delete;

    // Reads `space` now if it has not been read, so that the first question
    // about it is quick.
    void prepare(AcDbObjectId space);
    // The live entities of `space` whose box meets `rect` (borders
    // included), and those without a box, in drawing order. The pointers
    // stay valid until the next question or change.
    void meeting(AcDbObjectId space, const ViewBox& rect, std::vector<const ViewItem*>& out);
    // The box around the space's boxed entities (as the database gives
    // them, without the index's growing); false when none has a box.
    [[nodiscard]] bool extents(AcDbObjectId space, ViewBox& box);
    // The layer names items point at.
    const std::vector<std::wstring>& layerNames() const { return m_layerNames; }
    // About how many bytes the index holds.
    std::size_t bytes() const;

    void objectModified(const AcDbDatabase* db, const AcDbObject* obj) override;
    void objectErased(const AcDbDatabase* db, const AcDbObject* obj, bool erased) override;
    void databaseToBeDestroyed(const AcDbDatabase* db) override;

private:
    struct Space;

    Space& space(AcDbObjectId id);
    void read(AcDbObjectId id, Space& space);
    void applyChanges();
    std::uint32_t internLayer(const wchar_t* name);
    [[nodiscard]] bool describe(const AcDbEntity* entity, ViewItem& item, ViewBox& exact);

    AcDbDatabase* m_db;
    std::vector<std::unique_ptr<Space>> m_spaces;
    std::vector<std::wstring> m_layerNames;
    std::vector<AcDbObjectId> m_changed;
    bool m_blocksChanged = false;
};

} // namespace arx::desktop
