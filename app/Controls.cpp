#include "app/Controls.h"

#include "app/EntryNote.h"
#include "app/FitLabel.h"
#include "app/FlatButton.h"
#include "app/ListBox.h"
#include "platform/Application.h"
#include "platform/Dialogs.h"

#include <QComboBox>
#include <QCompleter>
#include <QCoreApplication>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpressionValidator>

namespace {

// Gives an editable combo box the completer that setLineEdit() would have made (case-insensitive, inline)
// when it first takes the focus, before its line edit does. Made at once, the four on the first page cost
// more of the start than the rest of their combo boxes.
class LateCompleter : public QObject {
public:
    // Before combo->setLineEdit(field).
    LateCompleter(QComboBox* combo, QLineEdit* field) : QObject(combo), m_combo(combo)
    {
        // Holding a completer, the line edit gets none from setLineEdit(); one empty stand-in serves all.
        static QPointer<QCompleter> standIn;
        if (!standIn)
            standIn = new QCompleter(QCoreApplication::instance());
        field->setCompleter(standIn);
        combo->installEventFilter(this);
    }

    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::FocusIn) {
            auto* completer = new QCompleter(m_combo->model(), m_combo->lineEdit());
            completer->setCaseSensitivity(Qt::CaseInsensitive);
            completer->setCompletionMode(QCompleter::InlineCompletion);
            completer->setCompletionColumn(m_combo->modelColumn());
            m_combo->setCompleter(completer);
            deleteLater(); // once
            m_combo->removeEventFilter(this);
        }
        return false;
    }

private:
    QComboBox* m_combo;
};

} // namespace

namespace Controls {

QString digitsOnlyNote()
{
    return QStringLiteral("只能填整数，例如 15；1万请填 10000");
}

QString caption()
{
    return platform::promptCaption();
}

void reportError() noexcept
{
    platform::reportException(std::current_exception(), caption());
}

QLabel* label(QWidget* parent, const char* name, const QString& text, int left, int top)
{
    auto* l = named(new FitLabel(text, parent), name);
    l->move(left, top);
    return l;
}

QComboBox* selector(QWidget* parent, const char* name, const QStringList& items, int startIndex, int left,
                    int top, int width)
{
    auto* c = named(new QComboBox(parent), name);
    // Editable through its own line edit, as setEditable() makes it, less the drop-down list that
    // setEditable() makes at once: the combo box makes that when it is first opened.
    auto* field = new QLineEdit(c);
    field->setPalette(c->palette());
    new LateCompleter(c, field);
    c->setLineEdit(field);
    c->setInsertPolicy(QComboBox::NoInsert);
    c->addItems(items);
    c->setCurrentIndex(startIndex);
    if (startIndex < 0)
        c->clearEditText();
    c->setGeometry(left, top, width, c->sizeHint().height());
    return c;
}

QComboBox* choice(QWidget* parent, const char* name, const QStringList& items, int startIndex, int left, int top,
                  int width)
{
    auto* c = named(new QComboBox(parent), name);
    c->addItems(items);
    c->setCurrentIndex(startIndex);
    c->setGeometry(left, top, width, c->sizeHint().height());
    return c;
}

QStringList tierKindNames()
{
    QStringList names;
    for (const RuleLines::TierKind k : RuleLines::tierKinds())
        names << RuleLines::tierKindName(k);
    return names;
}

RuleLines::TierKind tierKindAt(const QComboBox* c)
{
    return RuleLines::tierKinds().value(c->currentIndex(), RuleLines::TierKind::Reached);
}

void showTierKind(QComboBox* c, RuleLines::TierKind kind)
{
    c->setCurrentIndex(int(RuleLines::tierKinds().indexOf(kind)));
}

QLineEdit* edit(QWidget* parent, const char* name, int left, int top, int width, int height)
{
    auto* e = named(new QLineEdit(parent), name);
    e->setGeometry(left, top, width, height);
    return e;
}

QLineEdit* digitsEdit(QWidget* parent, const char* name, int left, int top)
{
    auto* e = edit(parent, name, left, top, 69, 21);
    // A key or a paste with anything but digits is refused whole, and the note says why.
    e->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), e));
    QObject::connect(e, &QLineEdit::inputRejected, e, [e] { EntryNote::show(e, digitsOnlyNote()); });
    return e;
}

QPushButton* pushButton(QWidget* parent, const char* name, const QString& text, int left, int top, int width,
                        int height)
{
    auto* b = named(new QPushButton(text, parent), name);
    b->setAutoDefault(true);
    b->setGeometry(left, top, width, height);
    return b;
}

QPushButton* flatButton(QWidget* parent, const char* name, const QString& text, int left, int top)
{
    auto* b = named(new FlatButton(text, parent), name);
    b->setFocusPolicy(Qt::NoFocus);
    b->setGeometry(left, top, 102, 41);
    return b;
}

QListWidget* list(QWidget* parent, const char* name, int left, int top, int width, int height)
{
    auto* l = named(new ListBox(parent), name);
    l->setSelectionMode(QAbstractItemView::SingleSelection);
    l->setSortingEnabled(false);
    l->setGeometry(left, top, width, height);
    return l;
}

QLabel* textLabel(QWidget* parent, const char* name, int left, int top, int width, int height)
{
    auto* l = named(new QLabel(parent), name);
    l->setTextFormat(Qt::PlainText);
    l->setWordWrap(true);
    l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    l->setGeometry(left, top, width, height);
    return l;
}

void showChildrenOf(QWidget* page)
{
    if (!page->isVisible())
        return;
    for (QWidget* w : page->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        w->show();
}

int selectedRow(const QListWidget* list)
{
    const QList<QListWidgetItem*> selected = list->selectedItems();
    return selected.isEmpty() ? -1 : list->row(selected.first());
}

void clearSelection(QListWidget* list)
{
    list->clearSelection();
    list->setCurrentRow(-1, QItemSelectionModel::Clear);
}

QStringList entries(const QListWidget* list)
{
    QStringList texts;
    texts.reserve(list->count());
    for (int i = 0; i < list->count(); ++i)
        texts.append(list->item(i)->text());
    return texts;
}

void setEntries(QListWidget* list, const QStringList& texts)
{
    list->clear();
    list->addItems(texts);
}

QLineEdit* textFieldOf(QWidget* w)
{
    if (auto* combo = qobject_cast<QComboBox*>(w))
        return combo->lineEdit();
    return qobject_cast<QLineEdit*>(w);
}

void showInSelector(QComboBox* c, const QString& text)
{
    const int i = c->findText(text, Qt::MatchExactly);
    c->setCurrentIndex(i);
    c->setEditText(text);
}

void markProblems(QListWidget* list, InputPart part, const QList<ScriptChecks::Problem>& problems)
{
    for (int row = 0; row < list->count(); ++row) {
        QStringList messages;
        bool error = false;
        for (const ScriptChecks::Problem& p : problems) {
            if (p.part != part || p.index != row)
                continue;
            messages << ScriptChecks::shownText(p);
            error = error || p.severity == ScriptChecks::Severity::Error;
        }
        const QVariant colour =
            messages.isEmpty() ? QVariant() : QVariant(error ? QColor(192, 0, 0) : QColor(160, 82, 0));
        const QVariant tip = messages.isEmpty() ? QVariant() : QVariant(messages.join(u'\n'));
        QListWidgetItem* item = list->item(row);
        // Only what changes: the lists' changes run the checks again.
        if (item->data(Qt::ForegroundRole) != colour)
            item->setData(Qt::ForegroundRole, colour);
        if (item->data(Qt::ToolTipRole) != tip)
            item->setData(Qt::ToolTipRole, tip);
    }
}

void showProblems(QLabel* label, const QList<InputPart>& parts, const QList<ScriptChecks::Problem>& problems)
{
    QStringList full, headlines;
    for (const ScriptChecks::Problem& p : problems) {
        if (!parts.contains(p.part))
            continue;
        full << ScriptChecks::shownText(p);
        // The message up to its explanation: "警告：钟数阶梯规则第3行“…”永远用不上".
        const qsizetype colon = p.message.indexOf(u'：');
        headlines << ScriptChecks::shownText({p.severity, p.part, p.index, p.message.left(colon)});
    }
    const QString all = full.join(u'\n');
    if (label->toolTip() == all && !label->text().isEmpty() == !all.isEmpty())
        return;
    label->setToolTip(all);
    // As much as the label holds: the messages, else their headlines, else the first headlines and a count;
    // the tooltip, the lines' own and 试算 have them whole.
    const auto fits = [label](const QString& text) {
        label->setText(text);
        return label->heightForWidth(label->width()) <= label->height();
    };
    if (fits(all) || fits(headlines.join(u'\n')))
        return;
    const QString counted =
        QStringLiteral("共 %1 个问题：指向标了颜色的行可看说明，“试算”页列出全部。").arg(full.size());
    for (qsizetype n = headlines.size() - 1; n > 0; --n)
        if (fits(headlines.mid(0, n).join(u'\n') + u'\n' + counted))
            return;
    label->setText(counted);
}

void focusAndSelect(QWidget* w)
{
    if (QLineEdit* e = textFieldOf(w)) {
        w->setFocus(Qt::OtherFocusReason);
        e->selectAll();
    }
}

void focusAndSelect(QLineEdit* e)
{
    e->setFocus(Qt::OtherFocusReason);
    e->selectAll();
}

} // namespace Controls
