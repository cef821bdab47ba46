// Tables past the 16 bits of their head's record count: a drawing ezdxf
// writes with 70,000 registered application names opens, with a warning
// that the count does not fit; the host saves the count as 32767; ezdxf
// reads back a file whose count is past the records it holds.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>

#include "arx/symtab.h"
#include "base/utf8.h"
#include "db/access.h"
#include "dxf/dxf.h"
#include "interop.h"

namespace {

using namespace interop;
namespace fs = std::filesystem;

std::string slurp(const fs::path& p)
{
    std::ostringstream s;
    s << std::ifstream(p, std::ios::binary).rdbuf();
    return s.str();
}

// The value of the APPID table head's group 70 in an ASCII file.
std::string appidCount(const std::string& dxf)
{
    const std::size_t head = dxf.find("TABLE\n  2\nAPPID\n");
    const std::size_t code = head == std::string::npos ? head : dxf.find("\n 70\n", head);
    if (code == std::string::npos)
        return "<none>";
    return dxf.substr(code + 5, dxf.find('\n', code + 5) - code - 5);
}

bool warnsOfTheCount(const arx::DxfReadResult& r)
{
    return std::any_of(r.warnings.begin(), r.warnings.end(), [](const arx::DxfReadWarning& w) {
        return w.code == arx::DxfWarningCode::TableCountOutOfRange;
    });
}

std::size_t appids(AcDbDatabase* db)
{
    AcDbRegAppTable* table = nullptr;
    if (db->getSymbolTable(table, AcDb::kForRead) != Acad::eOk)
        return 0;
    const std::size_t n = arx::db::SymbolTableAccess::recordIds(*table).size();
    table->close();
    return n;
}

TEST(EzdxfTableCount, SeventyThousandRecordsOpenAndSaveWithACountThatFits)
{
    if (!haveEzdxf())
        GTEST_SKIP() << "python3-ezdxf is not installed for " << kPython;
    const fs::path file = scratch() / "appids-70000.dxf";
    int rc = -1;
    run(std::string(kPython)
            + " -c \"import ezdxf, sys\ndoc = ezdxf.new('R2000')\nfor i in range(70000):\n"
              "    doc.appids.new('APP%d' % i)\ndoc.saveas(sys.argv[1])\" "
            + quote(file),
        &rc);
    ASSERT_EQ(rc, 0);
    ASSERT_GT(std::stoll(appidCount(slurp(file))), 65535);

    const arx::DxfReadResult read = arx::readDxfFile(file);
    ASSERT_TRUE(read.database) << arx::toUtf8(read.errorText);
    EXPECT_TRUE(warnsOfTheCount(read));
    EXPECT_GE(appids(read.database.get()), 70000u);

    const fs::path saved = scratch() / "appids-70000-saved.dxf";
    std::wstring error;
    ASSERT_EQ(arx::saveDxfFile(read.database.get(), saved, &error), Acad::eOk) << arx::toUtf8(error);
    EXPECT_EQ(appidCount(slurp(saved)), "32767");
    const arx::DxfReadResult again = arx::readDxfFile(saved);
    ASSERT_TRUE(again.database) << arx::toUtf8(again.errorText);
    EXPECT_FALSE(warnsOfTheCount(again));
    EXPECT_EQ(appids(again.database.get()), appids(read.database.get()));
}

TEST(EzdxfTableCount, EzdxfReadsTheCountTheHostWrites)
{
    if (!haveEzdxf())
        GTEST_SKIP() << "python3-ezdxf is not installed for " << kPython;
    // A small drawing of ezdxf's whose count says 70002: the host reads it
    // and writes 32767, more than the records it holds.
    const fs::path file = scratch() / "appids-few.dxf";
    int rc = -1;
    run(std::string(kPython)
            + " -c \"import ezdxf, sys\ndoc = ezdxf.new('R2000')\ndoc.appids.new('APP')\n"
              "doc.saveas(sys.argv[1])\" "
            + quote(file),
        &rc);
    ASSERT_EQ(rc, 0);
    std::string bytes = slurp(file);
    const std::string count = appidCount(bytes);
    const std::size_t at = bytes.find("\n" + count + "\n", bytes.find("TABLE\n  2\nAPPID\n")) + 1;
    bytes.replace(at, count.size(), "70002");
    const arx::DxfReadResult read = arx::readDxfBytes(bytes);
    ASSERT_TRUE(read.database) << arx::toUtf8(read.errorText);
    const fs::path saved = scratch() / "appids-few-saved.dxf";
    ASSERT_EQ(arx::saveDxfFile(read.database.get(), saved), Acad::eOk);
    EXPECT_EQ(appidCount(slurp(saved)), "32767");
    const std::string said = run(std::string(kPython)
                                     + " -c \"import ezdxf, sys\ndoc = ezdxf.readfile(sys.argv[1])\n"
                                       "print(len(doc.appids), 'APP' in doc.appids, len(doc.audit().errors))\" "
                                     + quote(saved),
                                 &rc);
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(said, std::to_string(appids(read.database.get())) + " True 0\n");
}

} // namespace
