// libFuzzer target of the DXF reader: any bytes are read; a drawing that
// loads is written back in its own version, and what is written must load
// again and be written again to the same bytes.
// A crash, a hang, memory without bound, a drawing that cannot be written,
// or a written file that does not read back the same is a fault.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "dxf/dxf.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    arx::DxfReadResult first = arx::readDxfBytes(bytes);
    if (!first.database)
        return 0;
    std::string written;
    if (arx::writeDxfBytes(first.database.get(), written) != Acad::eOk)
        std::abort();
    arx::DxfReadResult second = arx::readDxfBytes(written);
    if (!second.database)
        std::abort();
    std::string again;
    if (arx::writeDxfBytes(second.database.get(), again) != Acad::eOk)
        std::abort();
    if (again != written)
        std::abort();
    return 0;
}
