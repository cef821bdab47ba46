// The editor as a module calls it: the command stack, the command line and
// the main window.
//
// Commands live in groups on the command stack, the object registered in the
// system registry under ACRX_COMMAND_DOCK. A command typed on the command
// line is looked up by its global or local name, letter case ignored, the most
// recently added group first. An ordinary command (ACRX_CMD_MODAL) runs with
// the current document locked for write for its duration; one flagged
// ACRX_CMD_SESSION runs in the application context, with no lock taken.
#pragma once

#include "arx/adesk.h"
#include "arx/afx.h"
#include "arx/docman.h"
#include "arx/rx.h"
#include "arx/wintypes.h"

class AcEdUIContext;

using AcRxFunctionPtr = void (*)();

#define ACRX_COMMAND_DOCK L"ACAD_REGISTERED_COMMANDS"

#define ACRX_CMD_MODAL 0x00000000
#define ACRX_CMD_TRANSPARENT 0x00000001
#define ACRX_CMD_USEPICKSET 0x00000002
#define ACRX_CMD_REDRAW 0x00000004
#define ACRX_CMD_NOHISTORY 0x00000008
#define ACRX_CMD_SESSION 0x00200000

// Where a command's resources come from; `empty` means the module's own.
class AcRxResourceInstance {
public:
    AcRxResourceInstance() = default;
    explicit AcRxResourceInstance(HINSTANCE instance) : m_instance(instance) {}
    HINSTANCE instance() const { return m_instance; }
    static const AcRxResourceInstance empty;

private:
    HINSTANCE m_instance = nullptr;
};

class AcEdCommand {
public:
    const ACHAR* globalName() const { return m_global; }
    const ACHAR* localName() const { return m_local; }
    const ACHAR* groupName() const { return m_group; }
    Adesk::Int32 commandFlags() const { return m_flags; }
    AcRxFunctionPtr functionAddr() const { return m_function; }
    int functionCode() const { return m_fcode; }

protected:
    AcEdCommand() = default;
    ~AcEdCommand() = default;
    const ACHAR* m_global = L"";
    const ACHAR* m_local = L"";
    const ACHAR* m_group = L"";
    Adesk::Int32 m_flags = 0;
    AcRxFunctionPtr m_function = nullptr;
    int m_fcode = -1;
};

class AcEdCommandStack : public AcRxObject {
    ARX_DECLARE_MEMBERS(AcEdCommandStack);

public:
    // Adds a command to a group (made when missing). eInvalidInput for an
    // empty group or name, a name with blanks, or a null function;
    // eDuplicateKey when the group already has a command of that global name.
    virtual Acad::ErrorStatus addCommand(const ACHAR* groupName, const ACHAR* globalName, const ACHAR* localName,
                                         Adesk::Int32 flags, AcRxFunctionPtr function,
                                         AcEdUIContext* uiContext = nullptr, int fcode = -1,
                                         const AcRxResourceInstance& resources = AcRxResourceInstance::empty,
                                         AcEdCommand** command = nullptr) = 0;
    // eKeyNotFound when the group or the command is not there.
    virtual Acad::ErrorStatus removeCmd(const ACHAR* groupName, const ACHAR* globalName) = 0;
    virtual Acad::ErrorStatus removeGroup(const ACHAR* groupName) = 0;
    // The command a name typed on the command line runs; null when none.
    virtual AcEdCommand* lookupCmd(const ACHAR* name) const = 0;
    virtual AcEdCommand* lookupGlobalCmd(const ACHAR* globalName) const = 0;
};

// Prints on the command line, formatted with the wide printf rules of
// arx/wstr.h ("%s" is a wide string). Answers RTNORM.
int acutPrintf(const ACHAR* format, ...);

// The host's main frame window, as the framework's window object; and its
// handle, the default owner of message boxes.
CFrameWnd* acedGetAcadFrame();
HWND adsw_acadMainWnd();
