#include "platform/Dialogs.h"

#include <cstdio>
#include <QApplication>
#include <QFileDialog>
#include <QInputDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>

namespace platform {

namespace {

QMessageBox::Icon iconOf(unsigned flags)
{
    // The icon is a number within the mask, not a set of flags: 0x30 (warning) contains the bits
    // of 0x10 and 0x20, so the masked value is compared whole.
    switch (flags & MB_ICONMASK) {
    case MB_ICONERROR:
        return QMessageBox::Critical;
    case MB_ICONQUESTION:
        return QMessageBox::Question;
    case MB_ICONWARNING:
        return QMessageBox::Warning;
    case MB_ICONINFORMATION:
        return QMessageBox::Information;
    default:
        return QMessageBox::NoIcon;
    }
}

struct ButtonSpec {
    QMessageBox::StandardButton button;
    int id;
};

// The order matters, since the default-button bits select by position. An unknown type gives a
// lone OK.
QList<ButtonSpec> buttonsOf(unsigned flags)
{
    using B = QMessageBox;
    switch (flags & MB_TYPEMASK) {
    case MB_OKCANCEL:
        return {{B::Ok, IDOK}, {B::Cancel, IDCANCEL}};
    case MB_ABORTRETRYIGNORE:
        return {{B::Abort, IDABORT}, {B::Retry, IDRETRY}, {B::Ignore, IDIGNORE}};
    case MB_YESNOCANCEL:
        return {{B::Yes, IDYES}, {B::No, IDNO}, {B::Cancel, IDCANCEL}};
    case MB_YESNO:
        return {{B::Yes, IDYES}, {B::No, IDNO}};
    case MB_RETRYCANCEL:
        return {{B::Retry, IDRETRY}, {B::Cancel, IDCANCEL}};
    default:
        return {{B::Ok, IDOK}};
    }
}

class WidgetDialogs : public DialogPresenter {
public:
    int messageBox(const QString& text, const QString& caption, unsigned flags) override
    {
        return messageBoxWithDetail(text, QString(), caption, flags);
    }

    int messageBoxWithDetail(const QString& text, const QString& detail, const QString& caption,
                             unsigned flags) override
    {
        const auto buttons = buttonsOf(flags);
        if (!hasWindows()) {
            // No window system: the text must not be lost.
            std::fprintf(stderr, "%s: %s%s%s\n", qPrintable(caption), qPrintable(text),
                         detail.isEmpty() ? "" : "\n", qPrintable(detail));
            return buttons.size() == 1 ? IDOK : IDCANCEL;
        }
        QMessageBox box(iconOf(flags), caption, text, QMessageBox::NoButton, QApplication::activeWindow());
        box.setInformativeText(detail);
        // A one-line detail (a path, mostly) is shown whole: wrapped, a path breaks inside itself.
        if (!detail.contains(u'\n'))
            if (auto* label = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel")))
                label->setWordWrap(false);
        for (const auto& b : buttons)
            box.addButton(b.button);
        const qsizetype def = (flags & MB_DEFMASK) >> 8;
        box.setDefaultButton(buttons.value(def, buttons.first()).button);
        box.exec();
        const auto pressed = box.standardButton(box.clickedButton());
        for (const auto& b : buttons)
            if (b.button == pressed)
                return b.id;
        return buttons.size() == 1 ? IDOK : IDCANCEL; // closed with Escape or the title bar
    }

    int ask(const QString& text, const QString& caption, const QStringList& buttons, int defaultIndex,
            unsigned icon) override
    {
        if (!hasWindows()) {
            std::fprintf(stderr, "%s: %s\n", qPrintable(caption), qPrintable(text));
            return -1;
        }
        QMessageBox box(iconOf(icon), caption, text, QMessageBox::NoButton, QApplication::activeWindow());
        QList<QPushButton*> answers;
        for (const QString& b : buttons)
            answers.append(box.addButton(b, QMessageBox::AcceptRole));
        // An index outside the list is ignored and leaves the default to Qt.
        if (defaultIndex >= 0 && defaultIndex < answers.size())
            box.setDefaultButton(answers[defaultIndex]);
        // Without an escape button QMessageBox ignores Escape and the close button; a hidden one takes both.
        QPushButton* escape = box.addButton(QString(), QMessageBox::RejectRole);
        escape->hide();
        box.setEscapeButton(escape);
        box.exec();
        // The hidden button was never put in answers, so pressing Escape or closing the box gives
        // -1.
        return int(answers.indexOf(box.clickedButton()));
    }

    bool inputQuery(const QString& caption, const QString& prompt, QString& value) override
    {
        if (!hasWindows())
            return false;
        bool ok = false;
        const QString typed = QInputDialog::getText(QApplication::activeWindow(), caption, prompt,
                                                    QLineEdit::Normal, value, &ok);
        // On Cancel the caller's value must stay untouched. Testing ok and not the text lets an
        // empty entry count as an answer.
        if (ok)
            value = typed;
        return ok;
    }

    QString openFileName(const QString& caption, const QString& startPath, const QString& filter) override
    {
        if (!hasWindows())
            return QString();
        return QFileDialog::getOpenFileName(QApplication::activeWindow(), caption, startPath, filter);
    }

    QString saveFileName(const QString& caption, const QString& startPath, const QString& filter) override
    {
        if (!hasWindows())
            return QString();
        return QFileDialog::getSaveFileName(QApplication::activeWindow(), caption, startPath, filter);
    }

    QString folderName(const QString& caption, const QString& startPath) override
    {
        if (!hasWindows())
            return QString();
        return QFileDialog::getExistingDirectory(QApplication::activeWindow(), caption, startPath);
    }

private:
    // A plain QCoreApplication, or no application object, gives false; widgets can't be created
    // without a QApplication.
    static bool hasWindows() { return qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr; }
};

// Whoever installs a presenter must keep it alive until another one or nullptr replaces it.
DialogPresenter* installed = nullptr;

} // namespace

DialogPresenter& dialogs()
{
    // Lives until the program ends, so setting nullptr can bring it back at any time.
    static WidgetDialogs widgets;
    return installed ? *installed : widgets;
}

void setDialogPresenter(DialogPresenter* presenter)
{
    installed = presenter;
}

int showMessageBox(const QString& text, const QString& caption, unsigned flags)
{
    return dialogs().messageBox(text, caption, flags);
}

QString promptCaption()
{
    return QStringLiteral("Mavo软件提示");
}

QString inputBox(const QString& caption, const QString& prompt, const QString& defaultValue)
{
    QString value = defaultValue;
    // Returns defaultValue itself on Cancel, whatever the presenter may have written to value.
    return dialogs().inputQuery(caption, prompt, value) ? value : defaultValue;
}

} // namespace platform
