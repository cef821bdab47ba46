// The command stack, the system registry that holds it, and commandDepth a command
// by the name typed on the command line.
#include "editor/editorsys.h"

#include <exception>
#include <list>
#include <map>

#include "base/tr.h"
#include "base/utf8.h"
#include "internal.h"
#include "seam/frontend.h"
#include "win/winsys.h"

// Holds commands by group in one static stack, makes that stack reachable through the system
// registry, and runs commands by name. runCommand() looks the name up, checks that the command may
// run now, copies it, sets the working database and calls its function, under a document lock
// unless it is a session command. commandDepth counts the runs in progress; while it is above
// zero, a further command must be transparent. Command and group names are compared without regard
// to case, registry keys exactly.
const AcRxResourceInstance AcRxResourceInstance::empty;

ARX_DEFINE_MEMBERS(AcEdCommandStack, AcRxObject, L"")
ARX_DEFINE_MEMBERS(AcRxDictionary, AcRxObject, L"")

namespace arx::editor {

namespace {

// Owns the three names, while the base class holds bare pointers into them. A Command must
// therefore be built where it will live: a copied or moved one would keep pointers into the
// strings of its source.
class Command : public AcEdCommand {
public:
    Command(std::wstring group, std::wstring global, std::wstring local, Adesk::Int32 flags, AcRxFunctionPtr fn,
            int fcode)
        : group(std::move(group)), global(std::move(global)), local(std::move(local))
    {
        // this-> is needed: the plain names are the constructor's parameters, which have already
        // been moved from.
        m_group = this->group.c_str();
        m_global = this->global.c_str();
        m_local = this->local.c_str();
        m_flags = flags;
        m_function = fn;
        m_fcode = fcode;
    }
    std::wstring group, global, local;
};

struct Group {
    std::wstring name;
    std::list<Command> commands; // stable addresses for AcEdCommand*
};

bool validName(const ACHAR* name)
{
    if (name == nullptr || *name == 0)
        return false;
    for (const ACHAR* p = name; *p; ++p)
        if (*p == L' ' || *p == L'\t' || *p == L'\n')
            return false;
    return true;
}

bool same(const std::wstring& a, const ACHAR* b) { return _wcsicmp(a.c_str(), b) == 0; }

// Names must be unique within a group, but two groups may hold the same name; the lookups then
// return the one from the newer group.
class CommandStack : public AcEdCommandStack {
public:
    // Groups, the most recently made first: lookups go in this order.
    std::list<Group> groups;

    Group* findGroup(const ACHAR* name)
    {
        for (auto& g : groups)
            if (same(g.name, name))
                return &g;
        return nullptr;
    }

    Acad::ErrorStatus addCommand(const ACHAR* groupName, const ACHAR* globalName, const ACHAR* localName,
                                 Adesk::Int32 flags, AcRxFunctionPtr function, AcEdUIContext* uiContext, int fcode,
                                 const AcRxResourceInstance& resources, AcEdCommand** command) override
    {
        (void)uiContext;
        (void)resources;
        // Cleared first, so the caller gets null on every failure below.
        if (command)
            *command = nullptr;
        if (!validName(groupName) || !validName(globalName) || function == nullptr)
            return Acad::eInvalidInput;
        // A missing local name falls back to the global one, so the command is found by the same
        // word either way.
        if (localName == nullptr || *localName == 0)
            localName = globalName;
        if (!validName(localName))
            return Acad::eInvalidInput;
        Group* g = findGroup(groupName);
        if (g == nullptr) {
            // Reached after the arguments are checked, so refused input leaves no empty group
            // behind. Adding to an existing group does not move it forward.
            groups.push_front(Group{groupName, {}});
            g = &groups.front();
        }
        for (auto& c : g->commands)
            if (same(c.global, globalName))
                return Acad::eDuplicateKey;
        // Uses the group's stored name, not the argument: adding to "TOOLS" when the group was
        // made as "Tools" reports "Tools". Building in place keeps the name pointers right.
        g->commands.emplace_back(g->name, globalName, localName, flags, function, fcode);
        if (command)
            *command = &g->commands.back();
        return Acad::eOk;
    }

    Acad::ErrorStatus removeCmd(const ACHAR* groupName, const ACHAR* globalName) override
    {
        if (groupName == nullptr || globalName == nullptr)
            return Acad::eInvalidInput;
        Group* g = findGroup(groupName);
        if (g == nullptr)
            return Acad::eKeyNotFound;
        for (auto it = g->commands.begin(); it != g->commands.end(); ++it) {
            if (same(it->global, globalName)) {
                // The group stays even when this was its last command, and so keeps its place in
                // the search order.
                g->commands.erase(it);
                return Acad::eOk;
            }
        }
        return Acad::eKeyNotFound;
    }

    Acad::ErrorStatus removeGroup(const ACHAR* groupName) override
    {
        if (groupName == nullptr)
            return Acad::eInvalidInput;
        for (auto it = groups.begin(); it != groups.end(); ++it) {
            if (same(it->name, groupName)) {
                groups.erase(it);
                return Acad::eOk;
            }
        }
        return Acad::eKeyNotFound;
    }

    AcEdCommand* lookupCmd(const ACHAR* name) const override
    {
        if (name == nullptr)
            return nullptr;
        // A leading "_" asks for the global name, as on the platform.
        const bool globalOnly = *name == L'_';
        if (globalOnly)
            ++name;
        // "LINE" matches a global or local name, "_LINE" just a global one. A local name in a
        // newer group thus hides a global name in an older one.
        for (auto& g : groups)
            for (auto& c : g.commands)
                if (same(c.global, name) || (!globalOnly && same(c.local, name)))
                    return const_cast<Command*>(&c);
        return nullptr;
    }

    AcEdCommand* lookupGlobalCmd(const ACHAR* globalName) const override
    {
        if (globalName == nullptr)
            return nullptr;
        for (auto& g : groups)
            for (auto& c : g.commands)
                if (same(c.global, globalName))
                    return const_cast<Command*>(&c);
        return nullptr;
    }
};

// Maps names to objects it does not own: replacing or removing an entry hands the old pointer back
// and deletes nothing.
class SysRegistry : public AcRxDictionary {
public:
    std::map<std::wstring, AcRxObject*> entries;

    AcRxObject* at(const ACHAR* key) const override
    {
        if (key == nullptr)
            return nullptr;
        auto it = entries.find(key);
        return it == entries.end() ? nullptr : it->second;
    }
    AcRxObject* atPut(const ACHAR* key, AcRxObject* object) override
    {
        if (key == nullptr)
            return nullptr;
        // A new key starts with a null slot, so atPut() returns null when nothing was replaced.
        AcRxObject*& slot = entries[key];
        AcRxObject* old = slot;
        slot = object;
        return old;
    }
    AcRxObject* remove(const ACHAR* key) override
    {
        if (key == nullptr)
            return nullptr;
        auto it = entries.find(key);
        if (it == entries.end())
            return nullptr;
        AcRxObject* old = it->second;
        entries.erase(it);
        return old;
    }
};

CommandStack& stack()
{
    static CommandStack s;
    return s;
}

SysRegistry& registry()
{
    // The stack is built while the registry is being set up, so at exit the registry is destroyed
    // first and its entry does not outlive the stack.
    static SysRegistry r = [] {
        SysRegistry reg;
        reg.atPut(ACRX_COMMAND_DOCK, &stack());
        return reg;
    }();
    return r;
}

int commandDepth = 0;

// Runs the command function, catching what it throws: this is the outermost
// dispatch of a command.
void invoke(const AcEdCommand& cmd)
{
    // Nothing the command throws gets past here, so runCommand() goes on to release the lock and
    // lower the depth. It then returns eOk even for a command that failed this way.
    try {
        cmd.functionAddr()();
    } catch (const std::exception& e) {
        frontEnd().reportError(arx::tr(L"command %1 failed: %2", {cmd.globalName(), arx::fromUtf8(e.what())}));
    } catch (...) {
        frontEnd().reportError(arx::tr(L"command %1 failed with an unknown exception", {cmd.globalName()}));
    }
}

} // namespace

AcEdCommandStack* commandStack()
{
    // Builds the registry first, so that the stack is already listed there when a caller gets it.
    registry();
    return &stack();
}

bool commandRunning() { return commandDepth > 0; }

Acad::ErrorStatus runCommand(const std::wstring& name)
{
    AcEdCommand* cmd = commandStack()->lookupCmd(name.c_str());
    if (cmd == nullptr)
        return Acad::eKeyNotFound;
    if (commandDepth > 0 && !(cmd->commandFlags() & ACRX_CMD_TRANSPARENT))
        return Acad::eInvalidContext;
    // A session command can run with no document open and takes no document lock.
    const bool session = (cmd->commandFlags() & ACRX_CMD_SESSION) != 0;
    AcApDocument* doc = acDocManagerPtr()->curDocument();
    if (!session && doc == nullptr)
        return Acad::eNoDocument;
    // Copy what the call needs: the command may remove itself.
    Command copy(cmd->groupName(), cmd->globalName(), cmd->localName(), cmd->commandFlags(), cmd->functionAddr(),
                 cmd->functionCode());
    if (doc != nullptr)
        acdbHostApplicationServices()->setWorkingDatabase(doc->database());
    // Raised before locking, so the early return on a failed lock has to lower it again.
    ++commandDepth;
    if (session) {
        invoke(copy);
    } else {
        if (const Acad::ErrorStatus es = lockForCommand(doc); es != Acad::eOk) {
            --commandDepth;
            return es;
        }
        invoke(copy);
        // The document is searched for again by address, so this does nothing if the command
        // caused it to be dropped.
        unlockForCommand(doc);
    }
    --commandDepth;
    return Acad::eOk;
}

void removeCommandsOf(HINSTANCE instance)
{
    // Matches commands by the module that holds their function's address. erase() returns the next
    // iterator, so the loop advances itself only when it keeps a command.
    for (auto& g : stack().groups)
        for (auto it = g.commands.begin(); it != g.commands.end();)
            it = arx::win::instanceHolding(reinterpret_cast<const void*>(it->functionAddr())) == instance
                     ? g.commands.erase(it)
                     : std::next(it);
    // This also drops groups that removeCmd() had emptied earlier.
    stack().groups.remove_if([](const Group& g) { return g.commands.empty(); });
}

void resetCommands()
{
    // Just the contents go; the stack object stays, so the registry's pointer to it remains valid.
    stack().groups.clear();
    commandDepth = 0;
}

} // namespace arx::editor

AcRxDictionary* acrxSysRegistry() { return &arx::editor::registry(); }
