// The module's application object: its instance, the hidden message window
// through which the tool pane's actions arrive, and the palette set.
//
// One object exists while the module is attached to the host process. The
// host's initialise message sets it up (registration, commands, window, menu)
// and the unload message takes all of that down again.
#pragma once

#include "arx/wintypes.h"

class CWnd;
class arxPaletteSet;

// The action codes posted to the message window: the position of the
// clicked tool pane item.
enum PaneAction {
    kActionProjectInfo = 0,     // "项目信息"
    kActionBoundaryExtract = 1, // "项目范围线提取"
    kActionBuildingExtract = 2, // "单体范围线提取"
    kActionDataPreview = 3,     // "数据预览"
    kActionExport = 4,          // "生成数据包"
    kActionManual = 5,          // "使用手册"
};

class arxApplication {
public:
    explicit arxApplication(HINSTANCE instance);
    ~arxApplication();
    arxApplication(const arxApplication&) = delete;
    arxApplication& operator=(const arxApplication&) = delete;

    // The host's initialise message: unlock, MDI awareness, registration,
    // commands, message window, menu. Answers 0.
    int initApplication(void* packet);
    // The host's unload message: message window, palette set, commands.
    // Answers 0.
    int unloadApplication();

    // Registers "voraWnd" when missing, takes the "voraCommand" message
    // number and creates the hidden window. Null when it could not be made.
    HWND createMessageWindow();
    // True when a live window was destroyed; the handle is cleared either way.
    bool destroyMessageWindow();

    // Posts the action to the message window; it runs later, from the host's
    // message loop. False when it could not be posted.
    bool postAction(int code);
    // Runs one action; codes outside 0..5 are ignored.
    void dispatchAction(int code);

    // The palette set "空间数据": shown on voraPanel, made on first use in
    // the host's main frame (`parent`), destroyed at unload.
    void showPaletteSet();
    void createPaletteSet(CWnd* parent);
    void destroyPaletteSet();

    HINSTANCE instance() const { return m_instance; }
    HWND messageWindow() const { return m_messageWindow; }
    void setMessageWindow(HWND hwnd) { m_messageWindow = hwnd; }
    unsigned actionMessage() const { return m_actionMessage; }
    arxPaletteSet* paletteSet() const { return m_paletteSet; }

private:
    HINSTANCE m_instance;
    HWND m_messageWindow = nullptr;
    unsigned m_actionMessage = 0;
    arxPaletteSet* m_paletteSet = nullptr;
};

// The application object; null before attach and after detach.
arxApplication* theApplication();
// The module's instance handle; null before attach and after detach.
HINSTANCE moduleInstance();

// Host internal to the module: set at attach, cleared at detach.
void setModuleGlobals(arxApplication* app, HINSTANCE instance);
