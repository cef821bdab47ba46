// The constant table, built from the platform headers the module compiles
// against: a name missing from those headers fails this file's build.
#include "constants.h"

#include <array>
#include <utility>

#include "arx/commctrl.h"
#include "arx/winuser.h"

namespace arxrc {

namespace {

// Makes the text and the value from one token, so a name cannot drift from its number. The #
// operator takes the argument unexpanded, which keeps the text "WS_POPUP" although WS_POPUP is
// itself a macro.
#define ARXRC_CONSTANT(name)                                                                                           \
    std::pair<std::string_view, std::int64_t> { #name, static_cast < std::int64_t>(name) }

// The array's type and length are deduced from the list, which needs the same pair type in each
// row; hence the cast to std::int64_t in the macro and the type spelled out for IDC_STATIC.
constexpr std::array kConstants = {
    // window styles
    ARXRC_CONSTANT(WS_OVERLAPPED),
    ARXRC_CONSTANT(WS_POPUP),
    ARXRC_CONSTANT(WS_CHILD),
    ARXRC_CONSTANT(WS_VISIBLE),
    ARXRC_CONSTANT(WS_DISABLED),
    ARXRC_CONSTANT(WS_CLIPSIBLINGS),
    ARXRC_CONSTANT(WS_CLIPCHILDREN),
    ARXRC_CONSTANT(WS_CAPTION),
    ARXRC_CONSTANT(WS_BORDER),
    ARXRC_CONSTANT(WS_SYSMENU),
    ARXRC_CONSTANT(WS_THICKFRAME),
    ARXRC_CONSTANT(WS_OVERLAPPEDWINDOW),
    ARXRC_CONSTANT(WS_TABSTOP),
    ARXRC_CONSTANT(WS_GROUP),
    ARXRC_CONSTANT(WS_EX_TOPMOST),
    ARXRC_CONSTANT(WS_EX_TOOLWINDOW),
    ARXRC_CONSTANT(WS_EX_NOACTIVATE),
    // dialog styles
    ARXRC_CONSTANT(DS_SETFONT),
    ARXRC_CONSTANT(DS_MODALFRAME),
    ARXRC_CONSTANT(DS_CENTER),
    ARXRC_CONSTANT(DS_SHELLFONT),
    // control styles
    ARXRC_CONSTANT(SS_LEFT),
    ARXRC_CONSTANT(SS_CENTER),
    ARXRC_CONSTANT(SS_RIGHT),
    ARXRC_CONSTANT(ES_LEFT),
    ARXRC_CONSTANT(ES_AUTOHSCROLL),
    ARXRC_CONSTANT(ES_READONLY),
    ARXRC_CONSTANT(BS_PUSHBUTTON),
    ARXRC_CONSTANT(BS_DEFPUSHBUTTON),
    ARXRC_CONSTANT(BS_GROUPBOX),
    ARXRC_CONSTANT(BS_TYPEMASK),
    ARXRC_CONSTANT(LVS_REPORT),
    ARXRC_CONSTANT(LVS_SINGLESEL),
    ARXRC_CONSTANT(LVS_SHOWSELALWAYS),
    // ids
    ARXRC_CONSTANT(IDOK),
    ARXRC_CONSTANT(IDCANCEL),
    ARXRC_CONSTANT(IDABORT),
    ARXRC_CONSTANT(IDRETRY),
    ARXRC_CONSTANT(IDIGNORE),
    ARXRC_CONSTANT(IDYES),
    ARXRC_CONSTANT(IDNO),
    std::pair<std::string_view, std::int64_t>{"IDC_STATIC", -1},
};

#undef ARXRC_CONSTANT

} // namespace

// Scans the table from the top and returns a copy of the value. The script reader asks here after
// its own #define names, so a script's definition hides a constant of the same name.
std::optional<std::int64_t> namedConstant(std::string_view name)
{
    for (const auto& [n, v] : kConstants)
        if (n == name)
            return v;
    return std::nullopt;
}

} // namespace arxrc
