// One table of group codes per subclass drives both reading and writing of a
// kind: the fields in the order they are written, each with its code, type,
// default and whether it may be left out. Tags a record holds beyond its
// schema are kept, anchored to the field they stood before.
#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "dxf/structure.h"
#include "kept.h"

namespace arx::dxf {

enum class FieldType : std::uint8_t {
    Handle, // 5 (105 for DIMSTYLE), only before the first subclass marker
    Owner,  // 330 before the first subclass marker; not written in R12
    Marker, // 100 subclass marker; not written in R12
    String,
    Real,
    Int,
    Point2, // code, code + 10
    Point3, // code, code + 10, code + 20 (z may be missing on read)
    Custom, // repeated groups the kind handles itself; `codes` lists them
};

struct Field {
    int code = 0;
    FieldType type = FieldType::String;
    bool optional = false;
    const char* text = nullptr; // Marker: the subclass name; String: the default
    std::array<double, 3> def{0.0, 0.0, 0.0};
    std::vector<int> codes; // Custom
};

// Field builders, so that tables read like the reference.
Field handleField(int code = 5);
Field ownerField();
Field marker(const char* name);
Field str(int code, const char* def = nullptr, bool optional = false);
Field real(int code, double def = 0.0, bool optional = false);
Field integer(int code, std::int64_t def = 0, bool optional = false);
Field point2(int code, bool optional = false);
Field point3(int code, std::array<double, 3> def = {0, 0, 0}, bool optional = false);
Field custom(std::initializer_list<int> codes);

class Schema {
public:
    Schema(std::initializer_list<std::vector<Field>> parts);
    const std::vector<Field>& fields() const { return m_fields; }
    std::size_t size() const { return m_fields.size(); }
    const Field& operator[](std::size_t i) const { return m_fields[i]; }
    // First field with the code (or -1), then the next with the same code.
    int first(int code) const { return code >= 0 && code < 1072 ? m_first[static_cast<std::size_t>(code)] : -1; }
    int nextSame(int field) const { return m_next[static_cast<std::size_t>(field)]; }
    int find(FieldType type, int code = -1) const;
    // Fields whose presence in the file is remembered: bit i for optional
    // field i (i < 48), and kOwnerAbsent.
    std::uint64_t presenceMask() const { return m_presenceMask; }
    // The handle and owner fields (-1 for none), and the subclass markers
    // with their names, in order.
    int handleField() const { return m_handle; }
    int ownerField() const { return m_owner; }
    struct MarkerField {
        int field;
        std::string_view name;
    };
    const std::vector<MarkerField>& markers() const { return m_markers; }

private:
    std::vector<Field> m_fields;
    std::uint64_t m_presenceMask = 0;
    int m_handle = -1, m_owner = -1;
    std::vector<MarkerField> m_markers;
    std::vector<std::int16_t> m_first;
    std::vector<std::int16_t> m_next;
};

struct Value {
    std::array<double, 3> v{0.0, 0.0, 0.0};
    std::int64_t i = 0;
    std::string s;
    bool present = false;
};

// A callable handed down for the length of one call: it refers to the
// callable (which must outlive the call) and, unlike std::function, neither
// copies nor allocates. Empty when default-made.
template <typename R, typename... Args>
class CallRef {
public:
    CallRef() = default;
    template <typename F, typename = std::enable_if_t<!std::is_same_v<std::decay_t<F>, CallRef>>>
    CallRef(F&& f) noexcept // NOLINT: made from lambdas where it is passed
        : m_object(const_cast<void*>(static_cast<const void*>(std::addressof(f)))), m_call([](void* o, Args... a) -> R {
              return (*static_cast<std::remove_reference_t<F>*>(o))(std::forward<Args>(a)...);
          })
    {}
    explicit operator bool() const { return m_call != nullptr; }
    R operator()(Args... a) const { return m_call(m_object, std::forward<Args>(a)...); }

private:
    void* m_object = nullptr;
    R (*m_call)(void*, Args...) = nullptr;
};

// Bit of ReadRecord::present / KeptTags::present: the record had no owner.
inline constexpr std::uint64_t kOwnerAbsent = 1ull << 63;

// The result of reading one record against a schema.
struct ReadRecord {
    std::vector<Value> values; // by field of the schema (maybe more: see reset)
    std::vector<KeptTag> kept;
    std::uint64_t present = 0; // bit i: field i was read (i < 48)
    std::uint64_t flat = 0;    // bit i: point field i was read without its z
    std::uint64_t where = 0;
    std::size_t dropped = 0; // R12: markers and owners left out
    // Ready for a schema of `n` fields: the values of fields read since the
    // last reset back to their defaults, the rest as they are.
    void reset(std::size_t n);
    // The longest schema read so far: its fields from 48 on have no bit in
    // `present`, so reset makes them all over.
    std::size_t readUpTo = 0;
};

// Called for each tag of a Custom field: the field's index, the tags and the
// tag's index (which the callee may advance past tags it consumes). Read
// without one, the field's tags are kept as read.
using CustomTag = CallRef<void, int, const std::vector<Tag>&, std::size_t&>;

// Reads the record's tags against the schema. Tags after an embedded object
// (101) or extended data (1001) are kept after the last field. In an R12
// file (`r12`) subclass markers and owners (outside {APP groups) are left
// out and counted in `dropped`: R12 has neither, and the writer writes the
// ones of later versions from the database.
void readAgainst(const Schema& schema, const Record& record, ReadRecord& out, const CustomTag& onCustom = {},
                 bool r12 = false);

// Writing: called at each Custom field.
using CustomWrite = CallRef<void, int>;

struct WriteFlavour {
    bool r12 = false;       // no markers, no owners
    std::uint64_t flat = 0; // point fields read without z (ReadRecord::flat)
};

// Optional fields are written when they were read (kept->present) or differ
// from their default; the rest always.
void settlePresence(const Schema& schema, std::vector<Value>& values, const KeptTags* kept);
void writeAgainst(TagWriter& w, const Schema& schema, const std::vector<Value>& values,
                  const std::vector<KeptTag>* kept, WriteFlavour flavour, const CustomWrite& onCustom = {});

// Tags of a record as kept tags, all anchored at `anchor`.
void keepAll(const Record& record, std::vector<KeptTag>& out, std::uint32_t anchor);
// Degrees for an angle in radians such that reading them back gives the
// same radians: the shortest text that does.
double degreesFor(double radians);
inline double radiansOf(double degrees) { return degrees * 3.14159265358979323846 / 180.0; }

} // namespace arx::dxf
