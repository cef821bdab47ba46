// The command stack and the command line.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "arx/editor.h"
#include "arx/module.h"
#include "editor/editorsys.h"
#include "support/scriptedfrontend.h"

namespace {

std::wstring ran;
void first() { ran += L"first;"; }
void second() { ran += L"second;"; }
void thrower() { throw std::runtime_error("out of cheese"); }

class CommandsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        arx::editor::start();
        arx::editor::newDocument();
        ran.clear();
        stack = AcEdCommandStack::cast(acrxSysRegistry()->at(ACRX_COMMAND_DOCK));
        ASSERT_NE(stack, nullptr);
    }
    void TearDown() override { arx::editor::shutdown(); }
    arx::test::ScriptedFrontEnd frontEnd;
    AcEdCommandStack* stack = nullptr;
};

TEST_F(CommandsTest, AddingRefusesBadNamesAndDuplicatesInAGroup)
{
    struct Case {
        const wchar_t* group;
        const wchar_t* name;
        AcRxFunctionPtr fn;
        Acad::ErrorStatus expected;
    } cases[] = {
        {L"g", L"one", &first, Acad::eOk},
        {L"g", L"ONE", &second, Acad::eDuplicateKey},
        {L"h", L"one", &second, Acad::eOk},
        {L"g", L"", &first, Acad::eInvalidInput},
        {L"g", L"two words", &first, Acad::eInvalidInput},
        {L"", L"three", &first, Acad::eInvalidInput},
        {L"g", L"four", nullptr, Acad::eInvalidInput},
    };
    for (const Case& c : cases)
        EXPECT_EQ(stack->addCommand(c.group, c.name, c.name, 0, c.fn), c.expected) << c.name;
}

TEST_F(CommandsTest, LookupIsCaseBlindByGlobalOrLocalNameNewestGroupFirst)
{
    stack->addCommand(L"old", L"cmd", L"lokal", 0, &first);
    stack->addCommand(L"new", L"cmd", L"cmd", 0, &second);
    EXPECT_EQ(arx::editor::runCommand(L"CMD"), Acad::eOk);
    EXPECT_EQ(arx::editor::runCommand(L"Lokal"), Acad::eOk);
    EXPECT_EQ(ran, L"second;first;");
    EXPECT_EQ(arx::editor::runCommand(L"_lokal"), Acad::eKeyNotFound); // "_" asks for a global name
    EXPECT_EQ(arx::editor::runCommand(L"nothing"), Acad::eKeyNotFound);
}

TEST_F(CommandsTest, RemovingACommandAndAGroup)
{
    stack->addCommand(L"vora", L"a", L"a", 0, &first);
    stack->addCommand(L"vora", L"b", L"b", 0, &first);
    EXPECT_EQ(stack->removeCmd(L"vora", L"a"), Acad::eOk);
    EXPECT_EQ(stack->removeCmd(L"vora", L"a"), Acad::eKeyNotFound);
    EXPECT_EQ(stack->lookupCmd(L"a"), nullptr);
    EXPECT_NE(stack->lookupCmd(L"b"), nullptr);
    EXPECT_EQ(stack->removeGroup(L"VORA"), Acad::eOk);
    EXPECT_EQ(stack->lookupCmd(L"b"), nullptr);
    EXPECT_EQ(stack->removeGroup(L"vora"), Acad::eKeyNotFound);
}

TEST_F(CommandsTest, AnExceptionOutOfACommandIsReportedAndTheLockReleased)
{
    stack->addCommand(L"g", L"boom", L"boom", ACRX_CMD_MODAL, &thrower);
    EXPECT_EQ(arx::editor::runCommand(L"boom"), Acad::eOk);
    ASSERT_EQ(frontEnd.errors.size(), 1u);
    EXPECT_NE(frontEnd.errors[0].find(L"out of cheese"), std::wstring::npos);
    EXPECT_EQ(acDocManagerPtr()->curDocument()->lockMode(), AcAp::kNotLocked);
}

TEST_F(CommandsTest, AcutPrintfKeepsThePlatformsPercentS)
{
    acutPrintf(L"\nARX 错误: %s (%d)", L"eLockViolation", 40);
    EXPECT_EQ(frontEnd.printed, L"\nARX 错误: eLockViolation (40)");
    EXPECT_EQ(arx::editor::history(), frontEnd.printed);
}

} // namespace
