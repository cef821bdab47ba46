// The desktop front end's side of the seam and the entry points arxhost
// looks up.
#include "desktop/desktop.h"

#include <QApplication>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QTranslator>
#include <iostream>
#include <map>

#include "arx/commdlg.h"
#include "arx/winuser.h"
#include "base/tr.h"
#include "base/utf8.h"
#include "desktop/dialogmirror.h"
#include "desktop/mainwindow.h"
#include "desktop/palettedock.h"
#include "editor/editorsys.h"

namespace arx::desktop {

namespace {

// Carries the core's output, modals and window changes to Qt, and the person's answers back. Text,
// errors, modals and dialog changes go first to the core transcript, when one is set, and then to
// the widgets. modalBegin opens a message box or file dialog without waiting for it; the widget's
// signals put the answer into the modal, and modalEnd takes the widget down, found again through
// shown(). The C functions at the end create the front end, run it and destroy it, the front end
// before the application.
QString q(const std::wstring& s) { return QString::fromStdWString(s); }

struct ButtonLook {
    int id;
    const wchar_t* text; // translated when shown
    QMessageBox::ButtonRole role;
};

const ButtonLook kButtons[] = {
    {IDOK, arx::trLater(L"OK"), QMessageBox::AcceptRole},
    {IDCANCEL, arx::trLater(L"Cancel"), QMessageBox::RejectRole},
    {IDABORT, arx::trLater(L"Abort"), QMessageBox::RejectRole},
    {IDRETRY, arx::trLater(L"Retry"), QMessageBox::AcceptRole},
    {IDIGNORE, arx::trLater(L"Ignore"), QMessageBox::AcceptRole},
    {IDYES, arx::trLater(L"Yes"), QMessageBox::YesRole},
    {IDNO, arx::trLater(L"No"), QMessageBox::NoRole},
};

QMessageBox::Icon iconOf(const std::wstring& name)
{
    if (name == L"error")
        return QMessageBox::Critical;
    if (name == L"question")
        return QMessageBox::Question;
    if (name == L"warning")
        return QMessageBox::Warning;
    if (name == L"information")
        return QMessageBox::Information;
    return QMessageBox::NoIcon;
}

// The answer a box's closing without a button stands for: Cancel where it
// has one, OK for a box of only OK; none otherwise.
int closingAnswer(const std::vector<int>& buttons)
{
    for (int b : buttons)
        if (b == IDCANCEL)
            return IDCANCEL;
    if (buttons.size() == 1 && buttons.front() == IDOK)
        return IDOK;
    // A box of Yes and No ends here. The 0 makes showMessageBox install NoClosing and keeps its
    // finished handler from answering.
    return 0;
}

// Keeps Escape and the window's close button from a box that has no answer
// for them: Qt would otherwise take its No button for one.
class NoClosing : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Close) {
            // A close event starts out accepted, and Qt would close the box on seeing it so, even
            // with the event filtered out. Ignoring it keeps the box open.
            event->ignore();
            return true;
        }
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape)
            return true;
        return QObject::eventFilter(watched, event);
    }
};

// Opens the box and returns at once; the answer comes later through the two signal handlers. They
// hold a reference to `box`, so it has to live until modalEnd has hidden the widget.
QMessageBox* showMessageBox(QWidget* owner, MessageBoxModal& box)
{
    auto* widget = new QMessageBox(iconOf(box.iconName()), q(box.caption), q(box.text), QMessageBox::NoButton, owner);
    widget->setObjectName(QStringLiteral("messagebox"));
    const std::vector<int> buttons = box.buttons();
    // Buttons are added in the order the box lists them. An id without a row in kButtons adds
    // none.
    for (int id : buttons)
        for (const ButtonLook& look : kButtons)
            if (look.id == id) {
                QPushButton* button = widget->addButton(QString::fromWCharArray(arx::tr(look.text)), look.role);
                // The click signal hands over only the button, so the button carries the id it
                // stands for.
                button->setProperty("arxAnswer", id);
                if (id == closingAnswer(buttons))
                    widget->setEscapeButton(button);
            }
    if (closingAnswer(buttons) == 0)
        widget->installEventFilter(new NoClosing(widget));
    QObject::connect(widget, &QMessageBox::buttonClicked, widget, [&box](QAbstractButton* button) {
        // A click also finishes the dialog, so both handlers run for it. The ended() test lets
        // only the first of them answer.
        if (!box.ended())
            box.end(button->property("arxAnswer").toInt());
    });
    // `buttons` is captured by copy because this function's local list is gone by the time the
    // dialog finishes.
    QObject::connect(widget, &QDialog::finished, widget, [&box, buttons](int) {
        if (!box.ended() && closingAnswer(buttons) != 0)
            box.end(closingAnswer(buttons));
    });
    widget->setWindowModality(Qt::WindowModal);
    widget->open();
    return widget;
}

QFileDialog* showSaveDialog(QWidget* owner, SaveFileModal& save)
{
    auto* dialog = new QFileDialog(owner, q(save.title.empty() ? std::wstring(arx::tr(L"Save As")) : save.title),
                                   q(save.initialFolder));
    dialog->setObjectName(QStringLiteral("savefile"));
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    // The translator installed by arxDesktopCreate reaches the labels of Qt's own dialog, not
    // those of a native one.
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    // Qt asks before overwriting unless told not to, so the option is set when the flag is
    // missing.
    if ((save.flags & OFN_OVERWRITEPROMPT) == 0)
        dialog->setOption(QFileDialog::DontConfirmOverwrite);
    QStringList filters;
    for (const FileFilter& f : save.filters) {
        // Qt reads the patterns from the parentheses of a filter's text.
        const bool named = f.description.find(L'(') != std::wstring::npos;
        // A description "Text" with the pattern "*.txt" becomes "Text (*.txt)". One that has a
        // parenthesis already is passed as it stands, and f.pattern is then not used.
        filters << q(named ? f.description : f.description + L" (" + f.pattern + L")");
    }
    if (!filters.isEmpty()) {
        dialog->setNameFilters(filters);
        // filterIndex counts from 1. With three filters, 0 is taken as the first and 5 as the
        // third. The list must not be empty here, since std::clamp needs its lower bound not above
        // its upper one.
        const int index = std::clamp(save.filterIndex, 1, static_cast<int>(filters.size())) - 1;
        dialog->selectNameFilter(filters[index]);
    }
    if (!save.defaultExtension.empty())
        dialog->setDefaultSuffix(q(save.defaultExtension));
    dialog->selectFile(q(save.proposedName));
    QObject::connect(dialog, &QDialog::finished, dialog, [&save, dialog](int result) {
        if (save.ended())
            return;
        // Anything but an accepted dialog with a file chosen is answered as cancelled, so the
        // modal gets an answer however the dialog finishes.
        if (result == QDialog::Accepted && !dialog->selectedFiles().isEmpty())
            save.answer({.cancelled = false, .path = dialog->selectedFiles().front().toStdWString()});
        else
            save.answer({.cancelled = true, .path = L""});
    });
    dialog->setWindowModality(Qt::WindowModal);
    dialog->open();
    return dialog;
}

// The widgets showing the core's modals, by modal.
std::map<Modal*, QWidget*>& shown()
{
    static std::map<Modal*, QWidget*> table;
    return table;
}

} // namespace

DesktopFrontEnd::DesktopFrontEnd(QApplication& app)
    : m_app(app), m_window(new MainWindow), m_dialogs(std::make_unique<DialogMirror>(m_window)),
      m_palettes(std::make_unique<PaletteDocks>(m_window))
{}

DesktopFrontEnd::~DesktopFrontEnd()
{
    // The mirror deletes its dialogs itself, and they are Qt children of the window. Were the
    // window deleted first, it would take them along and the mirror would delete them a second
    // time.
    m_dialogs.reset();
    m_palettes.reset();
    delete m_window;
}

void DesktopFrontEnd::show()
{
    m_window->restoreLayout();
    m_window->refresh();
    m_window->show();
    m_window->commandInput().setFocus();
}

int DesktopFrontEnd::run()
{
    m_window->rememberOpenDrawings();
    show();
    return m_app.exec();
}

void DesktopFrontEnd::print(std::wstring_view text)
{
    if (m_core != nullptr)
        m_core->print(text);
    m_window->print(text);
}

void DesktopFrontEnd::reportError(std::wstring_view text)
{
    if (m_core != nullptr)
        m_core->fault(text);
    m_window->print(L"\n" + std::wstring(text) + L"\n");
    std::cerr << "arxhost: " << arx::toUtf8(text) << "\n";
}

void DesktopFrontEnd::modalBegin(Modal& modal)
{
    if (m_core != nullptr)
        m_core->modalBegin(modal);
    QWidget* widget = nullptr;
    // Over the dialog that asks, else over the dialog opened last (a box
    // the main window owns would come up behind it).
    auto ownerOf = [this](HWND owner) -> QWidget* {
        if (QWidget* dialog = m_dialogs->holding(owner))
            return dialog;
        if (QWidget* dialog = m_dialogs->last())
            return dialog;
        return m_window;
    };
    // A modal of another kind gets no widget here and is only passed on to the main window. A
    // SelectionModal is such a one: the drawing view takes its input.
    if (auto* box = dynamic_cast<MessageBoxModal*>(&modal))
        widget = showMessageBox(ownerOf(box->owner), *box);
    else if (auto* save = dynamic_cast<SaveFileModal*>(&modal))
        widget = showSaveDialog(ownerOf(save->owner), *save);
    if (widget != nullptr)
        shown()[&modal] = widget;
    m_window->modalBegin(modal);
}

void DesktopFrontEnd::modalEnd(Modal& modal)
{
    if (m_core != nullptr)
        m_core->modalEnd(modal);
    if (const auto it = shown().find(&modal); it != shown().end()) {
        QWidget* widget = it->second;
        // The entry goes before the widget does, so the table holds no pointer to a widget on its
        // way out. Deletion waits for the event loop, so a widget whose own signal is still
        // running is not destroyed under it.
        shown().erase(it);
        widget->hide();
        widget->deleteLater();
    }
    m_window->modalEnd(modal);
}

bool DesktopFrontEnd::waitForInput()
{
    // Asked before and after: a window already closing must not block in the wait below, and the
    // events handled there may be what closes it.
    if (m_window->closing())
        return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    return !m_window->closing();
}

void DesktopFrontEnd::dialogChanged(HWND dialog, DialogChange change, bool modal, int result)
{
    if (m_core != nullptr)
        m_core->dialogChanged(dialog, change, modal, result);
    switch (change) {
    case DialogChange::kOpened:
    case DialogChange::kShown: m_dialogs->opened(dialog, modal); return;
    // Hiding is treated as closing: the mirror drops its widgets, and a later kShown builds them
    // anew from the core's controls.
    case DialogChange::kHidden:
    case DialogChange::kClosed: m_dialogs->closed(dialog); return;
    }
}

void DesktopFrontEnd::windowShown(HWND hwnd, bool visible)
{
    m_dialogs->changed(hwnd);
    m_palettes->shown(hwnd, visible);
}

void DesktopFrontEnd::windowMoved(HWND hwnd)
{
    m_dialogs->changed(hwnd);
    m_palettes->changed(hwnd);
}

void DesktopFrontEnd::windowChanged(HWND hwnd)
{
    m_dialogs->changed(hwnd);
    m_palettes->changed(hwnd);
}

} // namespace arx::desktop

extern "C" {

arx::FrontEnd* arxDesktopCreate(int* argc, char** argv)
{
    // QApplication keeps the reference to argc and the argv pointer, so both must stay valid as
    // long as it lives. An application that exists already is used as it is.
    if (QApplication::instance() == nullptr)
        new QApplication(*argc, argv);
    QApplication::setApplicationName(QStringLiteral("arxhost"));
    // A desktop host holds its drawings against other hosts.
    arx::editor::useDrawingLocks(true);
    // Qt's own dialogs (the file dialogs' labels and buttons) speak the
    // host's language: Qt's Chinese catalog where Qt's translations are
    // installed, Qt's English without it.
    if (arx::language() == arx::Language::kChinese) {
        // With qApp as its parent the translator is freed with the application. One that loads
        // nothing is deleted at once.
        auto* qt = new QTranslator(qApp);
        if (qt->load(QStringLiteral("qtbase_zh_CN"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
            QApplication::installTranslator(qt);
        else
            delete qt;
    }
    return new arx::desktop::DesktopFrontEnd(*qApp);
}

int arxDesktopRun(arx::FrontEnd* frontEnd)
{
    auto* desktop = dynamic_cast<arx::desktop::DesktopFrontEnd*>(frontEnd);
    // A front end of another class, or null, gives exit code 1.
    return desktop ? desktop->run() : 1;
}

void arxDesktopSetTranscript(arx::FrontEnd* frontEnd, arx::Transcript* transcript)
{
    if (auto* desktop = dynamic_cast<arx::desktop::DesktopFrontEnd*>(frontEnd))
        desktop->setCoreTranscript(transcript);
}

void arxDesktopDestroy(arx::FrontEnd* frontEnd)
{
    // The front end owns widgets, and Qt needs its application object while widgets are destroyed,
    // so this order must stay.
    delete frontEnd;
    delete qApp;
}
}
