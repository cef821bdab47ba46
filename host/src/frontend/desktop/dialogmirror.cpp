// The dialog mirror: Qt widgets at the core's control rectangles.
#include "desktop/dialogmirror.h"

#include <QCloseEvent>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>
#include <QTreeWidget>
#include <functional>
#include <vector>

#include "arx/commctrl.h"
#include "arx/keyboard.h"
#include "arx/winuser.h"
#include "base/textfold.h"
#include "win/controls.h"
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

QColor colourOf(COLORREF c) { return {GetRValue(c), GetGValue(c), GetBValue(c)}; }

// A group box drawn as the platform draws one: its frame inside the core's
// rectangle, its top edge through the middle of the caption, which sits on
// it a little in from the left over the box's background.
class FrameBox : public QGroupBox {
public:
    using QGroupBox::QGroupBox;
    void setColours(QColor text, QColor background)
    {
        m_text = text;
        m_background = background;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        const QFontMetrics metrics(font());
        const int top = metrics.height() / 2;
        const QRect frame = rect().adjusted(0, top, -1, -1);
        painter.setPen(palette().color(QPalette::Mid));
        painter.drawRect(frame);
        painter.setPen(palette().color(QPalette::Light));
        painter.drawLine(frame.left() + 1, frame.top() + 1, frame.right() - 1, frame.top() + 1);
        if (title().isEmpty())
            return;
        const int inset = metrics.averageCharWidth();
        const QString caption = metrics.elidedText(title(), Qt::ElideRight, std::max(0, width() - 3 * inset));
        const QRect place(inset, 0, metrics.horizontalAdvance(caption) + 2, metrics.height());
        painter.fillRect(place, m_background);
        painter.setPen(isEnabled() ? m_text : palette().color(QPalette::Disabled, QPalette::WindowText));
        painter.drawText(place, Qt::AlignCenter | Qt::TextSingleLine, caption);
    }

private:
    QColor m_text = Qt::black;
    QColor m_background = Qt::lightGray;
};

// Paints the widget with the colours the control's parent chose when the
// core drew it (its answer to WM_CTLCOLOR*), as the platform would show it.
void applyColours(HWND control, QWidget* w)
{
    arx::win::drawControl(control);
    const arx::win::ControlColours colours = arx::win::controlColours(control);
    if (!colours.asked)
        return;
    const QColor text = colourOf(colours.text);
    const QColor brush = colourOf(colours.brushColour);
    if (auto* box = dynamic_cast<FrameBox*>(w)) {
        box->setColours(text, colours.mode == OPAQUE ? colourOf(colours.background) : brush);
        return;
    }
    QPalette palette = w->palette();
    if (dynamic_cast<QLineEdit*>(w) != nullptr) {
        palette.setColor(QPalette::Active, QPalette::Text, text);
        palette.setColor(QPalette::Inactive, QPalette::Text, text);
        palette.setColor(QPalette::Base, brush);
    } else {
        palette.setColor(QPalette::Active, QPalette::WindowText, text);
        palette.setColor(QPalette::Inactive, QPalette::WindowText, text);
        palette.setColor(QPalette::Window, brush);
        w->setAutoFillBackground(true);
    }
    if (palette != w->palette())
        w->setPalette(palette);
}

// Makes the widget show the list's columns and rows, changing only what
// differs, so that its scroll position and current row stay where the
// person left them.
void showList(QTreeWidget* list, const arx::win::ListViewContents& contents)
{
    // The platform's list moves its view only when asked to (a row made
    // current here does not scroll it).
    const int across = list->horizontalScrollBar()->value();
    const int down = list->verticalScrollBar()->value();
    QStringList titles;
    for (const auto& column : contents.columns)
        titles << q(column.title);
    if (list->columnCount() != titles.size() || list->headerItem()->text(0) != titles.value(0))
        list->setHeaderLabels(titles);
    else
        for (int i = 0; i < titles.size(); ++i)
            list->headerItem()->setText(i, titles[i]);
    list->setHeaderHidden(titles.isEmpty());
    for (int i = 0; i < static_cast<int>(contents.columns.size()); ++i)
        if (list->columnWidth(i) != contents.columns[static_cast<std::size_t>(i)].width)
            list->setColumnWidth(i, contents.columns[static_cast<std::size_t>(i)].width);
    const int rows = static_cast<int>(contents.rows.size());
    while (list->topLevelItemCount() > rows)
        delete list->takeTopLevelItem(list->topLevelItemCount() - 1);
    for (int r = 0; r < rows; ++r) {
        const auto& row = contents.rows[static_cast<std::size_t>(r)];
        QTreeWidgetItem* item = list->topLevelItem(r);
        if (item == nullptr)
            item = new QTreeWidgetItem(list);
        for (int i = 0; i < static_cast<int>(row.cells.size()); ++i)
            if (item->text(i) != q(row.cells[static_cast<std::size_t>(i)]))
                item->setText(i, q(row.cells[static_cast<std::size_t>(i)]));
        for (int i = static_cast<int>(row.cells.size()); i < item->columnCount(); ++i)
            item->setText(i, QString());
        const bool selected = (row.state & LVIS_SELECTED) != 0;
        if (item->isSelected() != selected)
            item->setSelected(selected);
        // The core's focused row is the current one; it moves with its row
        // when rows before it go.
        if ((row.state & LVIS_FOCUSED) != 0 && list->currentItem() != item)
            list->selectionModel()->setCurrentIndex(list->model()->index(r, 0), QItemSelectionModel::NoUpdate);
    }
    list->horizontalScrollBar()->setValue(across);
    list->verticalScrollBar()->setValue(down);
}

// Tells of a widget taking the keyboard focus (a click or Tab in Qt).
class FocusWatch : public QObject {
public:
    FocusWatch(QObject* parent, std::function<void()> taken) : QObject(parent), m_taken(std::move(taken)) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::FocusIn)
            m_taken();
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> m_taken;
};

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
    HWND focus = nullptr; // the core's focus as the widgets last showed it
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
    {
        // The dialog's face, which the controls' default colours match.
        QPalette palette = shown->widget->palette();
        palette.setColor(QPalette::Window, colourOf(GetSysColor(COLOR_BTNFACE)));
        shown->widget->setPalette(palette);
    }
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
            w = new FrameBox(shown->widget);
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
            // The rows get the core's client width, which the core gives
            // the whole window: columns that fill it need no horizontal
            // scroll bar. A bordered list (WS_BORDER) gets its one-pixel
            // line drawn over the rows' edge.
            list->setFrameStyle(QFrame::NoFrame);
            if ((style & WS_BORDER) != 0) {
                auto* edge = new QFrame(list);
                edge->setFrameStyle(QFrame::Box | QFrame::Plain);
                edge->setLineWidth(1);
                QPalette palette = edge->palette();
                palette.setColor(QPalette::WindowText, QColor(0x82, 0x87, 0x90));
                edge->setPalette(palette);
                edge->setAttribute(Qt::WA_TransparentForMouseEvents);
                edge->setGeometry(0, 0, rectIn(c, frame).width(), rectIn(c, frame).height());
            }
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
        if (w->focusPolicy() != Qt::NoFocus) {
            // The control the person moves the focus to has it in the core.
            w->installEventFilter(new FocusWatch(w, [this, shown, c] {
                if (m_updating)
                    return;
                shown->focus = c;
                SetFocus(c);
            }));
        }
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
            if (arx::win::listViewContents(c, contents))
                showList(list, contents);
        } else if (auto* label = dynamic_cast<QLabel*>(w)) {
            label->setText(withoutAmpersands(text));
        }
        if (dynamic_cast<QLabel*>(w) != nullptr || dynamic_cast<QLineEdit*>(w) != nullptr
            || dynamic_cast<FrameBox*>(w) != nullptr)
            applyColours(c, w);
    }
    // The focus the core moved (a dialog opening, the module's SetFocus
    // after a refusal) goes to the widget of that control.
    if (const HWND now = GetFocus(); now != shown.focus) {
        shown.focus = now;
        if (const auto it = shown.controls.find(now); it != shown.controls.end() && it->second->isEnabled())
            it->second->setFocus(Qt::OtherFocusReason);
    }
    m_updating = false;
}

} // namespace arx::desktop
