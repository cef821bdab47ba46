// The dialog mirror: Qt widgets at the core's control rectangles.
#include "desktop/dialogmirror.h"

#include <QCloseEvent>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>
#include <vector>

#include "arx/commctrl.h"
#include "arx/keyboard.h"
#include "arx/winuser.h"
#include "base/textfold.h"
#include "win/dialog.h"
#include "win/listview.h"
#include "win/winsys.h"

namespace arx::desktop {

namespace {

QString q(const std::wstring& s) { return QString::fromStdWString(s); }

// Text with the platform's "&" accelerator marks as Qt shows them ("&&"
// stays one "&"); labels show no accelerator.
QString withoutAmpersands(const std::wstring& text)
{
    QString out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == L'&' && i + 1 < text.size())
            ++i; // "&&" keeps the second "&", "&x" the letter
        out += QChar(text[i]);
    }
    return out;
}

QRect rectIn(HWND control, const RECT& dialog)
{
    RECT r{};
    GetWindowRect(control, &r);
    return {r.left - dialog.left, r.top - dialog.top, r.right - r.left, r.bottom - r.top};
}

// The core's dialog window in Qt: Escape and the close button go to the
// core as the dialog's Escape key, which decides what they do.
class MirrorDialog : public QDialog {
public:
    MirrorDialog(QWidget* owner, HWND dialog) : QDialog(owner), m_dialog(dialog) {}

protected:
    void closeEvent(QCloseEvent* event) override
    {
        event->ignore();
        (void)arx::win::dialogKey(m_dialog, VK_ESCAPE);
    }
    void keyPressEvent(QKeyEvent* event) override
    {
        if (event->key() == Qt::Key_Escape)
            (void)arx::win::dialogKey(m_dialog, VK_ESCAPE);
        else if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
            (void)arx::win::dialogKey(m_dialog, VK_RETURN);
        else
            QDialog::keyPressEvent(event);
    }

private:
    HWND m_dialog;
};

} // namespace

struct DialogMirror::Shown {
    HWND dialog = nullptr;
    MirrorDialog* widget = nullptr;
    std::map<HWND, QWidget*> controls;
    bool pending = false; // an update is on its way
};

DialogMirror::~DialogMirror()
{
    for (auto& [hwnd, shown] : m_shown) {
        delete shown->widget;
        delete shown;
    }
}

QDialog* DialogMirror::shown(HWND dialog) const
{
    const auto it = m_shown.find(dialog);
    return it == m_shown.end() ? nullptr : it->second->widget;
}

QDialog* DialogMirror::holding(HWND hwnd) const
{
    for (HWND h = hwnd; h != nullptr; h = GetParent(h))
        if (QDialog* dialog = shown(h))
            return dialog;
    return nullptr;
}

QDialog* DialogMirror::last() const { return m_order.empty() ? nullptr : shown(m_order.back()); }

void DialogMirror::opened(HWND dialog, bool modal)
{
    std::erase(m_order, dialog);
    m_order.push_back(dialog);
    if (m_shown.count(dialog) != 0) {
        m_shown[dialog]->widget->show();
        update(*m_shown[dialog]);
        return;
    }
    auto* shown = new Shown;
    shown->dialog = dialog;
    shown->widget = new MirrorDialog(m_owner, dialog);
    shown->widget->setObjectName(QStringLiteral("dialog"));
    shown->widget->setWindowModality(modal ? Qt::ApplicationModal : Qt::NonModal);
    RECT frame{};
    GetWindowRect(dialog, &frame);
    shown->widget->setFixedSize(frame.right - frame.left, frame.bottom - frame.top);
    if (m_owner != nullptr)
        shown->widget->move(m_owner->mapToGlobal(QPoint(frame.left, frame.top)));
    for (HWND c : arx::win::windows()) {
        if (GetParent(c) != dialog)
            continue;
        const std::wstring cls = arx::foldCase(arx::win::className(c));
        const LONG style = GetWindowLongW(c, GWL_STYLE);
        QWidget* w = nullptr;
        if (cls == L"button" && (style & BS_TYPEMASK) == BS_GROUPBOX) {
            w = new QGroupBox(shown->widget);
        } else if (cls == L"button") {
            auto* button = new QPushButton(shown->widget);
            button->setAutoDefault(false);
            QObject::connect(button, &QPushButton::clicked, button, [c] { SendMessageW(c, BM_CLICK, 0, 0); });
            w = button;
        } else if (cls == L"edit") {
            auto* edit = new QLineEdit(shown->widget);
            // What the person types replaces the control's text in the core,
            // as typing into it there would.
            QObject::connect(edit, &QLineEdit::textEdited, edit, [this, c](const QString& text) {
                if (m_updating)
                    return;
                const std::wstring wide = text.toStdWString();
                SendMessageW(c, EM_SETSEL, 0, -1);
                SendMessageW(c, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(wide.c_str()));
            });
            w = edit;
        } else if (cls == L"syslistview32") {
            auto* list = new QTreeWidget(shown->widget);
            list->setRootIsDecorated(false);
            list->setSelectionMode(QAbstractItemView::ExtendedSelection);
            QObject::connect(list, &QTreeWidget::itemSelectionChanged, list, [this, list, c] {
                if (m_updating)
                    return;
                std::vector<int> rows;
                for (QTreeWidgetItem* item : list->selectedItems())
                    rows.push_back(list->indexOfTopLevelItem(item));
                (void)arx::win::selectRows(c, rows);
            });
            QObject::connect(list, &QTreeWidget::itemDoubleClicked, list, [list, c](QTreeWidgetItem* item) {
                (void)arx::win::doubleClickRow(c, list->indexOfTopLevelItem(item), false);
            });
            w = list;
        } else {
            auto* label = new QLabel(shown->widget);
            if ((style & 0x3) == SS_CENTER)
                label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
            else if ((style & 0x3) == SS_RIGHT)
                label->setAlignment(Qt::AlignRight | Qt::AlignTop);
            w = label;
        }
        w->setGeometry(rectIn(c, frame));
        shown->controls[c] = w;
    }
    m_shown[dialog] = shown;
    update(*shown);
    shown->widget->show();
}

void DialogMirror::closed(HWND dialog)
{
    std::erase(m_order, dialog);
    const auto it = m_shown.find(dialog);
    if (it == m_shown.end())
        return;
    Shown* shown = it->second;
    m_shown.erase(it);
    shown->widget->hide();
    shown->widget->deleteLater();
    delete shown;
}

void DialogMirror::changed(HWND hwnd)
{
    // Later, once: the change may come from inside a widget's own signal
    // (a row selected), which must not see its widget rebuilt.
    for (HWND h = hwnd; h != nullptr; h = GetParent(h))
        if (const auto it = m_shown.find(h); it != m_shown.end()) {
            Shown& shown = *it->second;
            if (shown.pending)
                return;
            shown.pending = true;
            QTimer::singleShot(0, shown.widget, [this, dialog = h] {
                if (const auto found = m_shown.find(dialog); found != m_shown.end()) {
                    found->second->pending = false;
                    update(*found->second);
                }
            });
            return;
        }
}

void DialogMirror::update(Shown& shown)
{
    m_updating = true;
    shown.widget->setWindowTitle(q(arx::win::windowText(shown.dialog)));
    for (auto& [c, w] : shown.controls) {
        w->setVisible(IsWindowVisible(c) != FALSE);
        w->setEnabled(IsWindowEnabled(c) != FALSE);
        const std::wstring text = arx::win::windowText(c);
        if (auto* box = dynamic_cast<QGroupBox*>(w)) {
            box->setTitle(withoutAmpersands(text));
        } else if (auto* button = dynamic_cast<QPushButton*>(w)) {
            button->setText(q(text));
        } else if (auto* edit = dynamic_cast<QLineEdit*>(w)) {
            if (edit->text() != q(text))
                edit->setText(q(text));
            edit->setReadOnly((GetWindowLongW(c, GWL_STYLE) & ES_READONLY) != 0);
        } else if (auto* list = dynamic_cast<QTreeWidget*>(w)) {
            arx::win::ListViewContents contents;
            if (!arx::win::listViewContents(c, contents))
                continue;
            QStringList titles;
            for (const auto& column : contents.columns)
                titles << q(column.title);
            list->setHeaderLabels(titles);
            list->setHeaderHidden(titles.isEmpty());
            for (int i = 0; i < static_cast<int>(contents.columns.size()); ++i)
                list->setColumnWidth(i, contents.columns[static_cast<std::size_t>(i)].width);
            list->clear();
            for (const auto& row : contents.rows) {
                QStringList cells;
                for (const auto& cell : row.cells)
                    cells << q(cell);
                auto* item = new QTreeWidgetItem(list, cells);
                item->setSelected((row.state & LVIS_SELECTED) != 0);
            }
        } else if (auto* label = dynamic_cast<QLabel*>(w)) {
            label->setText(withoutAmpersands(text));
        }
    }
    m_updating = false;
}

} // namespace arx::desktop
