#pragma once

#include <QString>
#include <QStringList>

namespace platform {

// Message box style bits and button identifiers, with the values of the Windows message box.
// (Don't include <windows.h> beside this header: it defines the same names as macros.)
inline constexpr unsigned MB_OK = 0x00;
inline constexpr unsigned MB_OKCANCEL = 0x01;
inline constexpr unsigned MB_ABORTRETRYIGNORE = 0x02;
inline constexpr unsigned MB_YESNOCANCEL = 0x03;
inline constexpr unsigned MB_YESNO = 0x04;
inline constexpr unsigned MB_RETRYCANCEL = 0x05;
inline constexpr unsigned MB_TYPEMASK = 0x0F;
inline constexpr unsigned MB_ICONERROR = 0x10;
inline constexpr unsigned MB_ICONHAND = MB_ICONERROR;
inline constexpr unsigned MB_ICONSTOP = MB_ICONERROR;
inline constexpr unsigned MB_ICONQUESTION = 0x20;
inline constexpr unsigned MB_ICONWARNING = 0x30;
inline constexpr unsigned MB_ICONEXCLAMATION = MB_ICONWARNING;
inline constexpr unsigned MB_ICONINFORMATION = 0x40;
inline constexpr unsigned MB_ICONASTERISK = MB_ICONINFORMATION;
inline constexpr unsigned MB_ICONMASK = 0xF0;
inline constexpr unsigned MB_DEFBUTTON2 = 0x100;
inline constexpr unsigned MB_DEFBUTTON3 = 0x200;
inline constexpr unsigned MB_DEFMASK = 0xF00;

inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;
inline constexpr int IDABORT = 3;
inline constexpr int IDRETRY = 4;
inline constexpr int IDIGNORE = 5;
inline constexpr int IDYES = 6;
inline constexpr int IDNO = 7;

// Shows the modal dialogs. The default one uses Qt Widgets; tests install one that records and answers.
class DialogPresenter {
public:
    virtual ~DialogPresenter() = default;
    // Shows a message box with the Windows style bits flags; returns the identifier of the button pressed.
    virtual int messageBox(const QString& text, const QString& caption, unsigned flags) = 0;
    // Shows a message box as messageBox does, with detail (a file's path, say) in smaller type beneath text.
    virtual int messageBoxWithDetail(const QString& text, const QString& detail, const QString& caption,
                                     unsigned flags) = 0;
    // Asks for one line of text, starting from value; true and value set on OK, false on Cancel.
    virtual bool inputQuery(const QString& caption, const QString& prompt, QString& value) = 0;
    // Asks a question answered by one of buttons (their texts, left to right), defaultIndex taking Enter,
    // with the icon of the Windows style bits icon; returns the index of the button pressed, -1 for Escape or
    // close.
    virtual int ask(const QString& text, const QString& caption, const QStringList& buttons, int defaultIndex,
                    unsigned icon) = 0;
    // Asks for an existing file to open, starting at startPath (a folder, or a file in it that is offered);
    // filter as the file dialog takes it ("阶梯文件 (*.txt)"). Returns the path chosen, empty on Cancel.
    virtual QString openFileName(const QString& caption, const QString& startPath, const QString& filter) = 0;
    // Asks for a file to write, as openFileName; the file need not exist, and an existing one is replaced
    // only after the operator agreed. Returns the path chosen, empty on Cancel.
    virtual QString saveFileName(const QString& caption, const QString& startPath, const QString& filter) = 0;
    // Asks for a folder to write into, starting at startPath. Returns the folder chosen, empty on Cancel
    // (this default cancels; the window's presenter shows the system's folder dialog).
    virtual QString folderName(const QString& caption, const QString& startPath)
    {
        static_cast<void>(caption);
        static_cast<void>(startPath);
        return {};
    }
};

// The presenter in force.
DialogPresenter& dialogs();
// Installs presenter (not owned) in place of the default; nullptr restores the default.
void setDialogPresenter(DialogPresenter* presenter);

// Shows a modal message box owned by the active window, with the Windows style bits flags
// (MB_ICONINFORMATION,
// ...), through the presenter in force; returns the identifier of the button pressed (IDOK, ...). The
// message box helper that the settings module offers host programs as ShowMessageBox.
int showMessageBox(const QString& text, const QString& caption, unsigned flags);

// The caption of the builder's and the lookup client's information boxes: "Mavo软件提示".
QString promptCaption();

// Asks for one line of text; returns what was typed on OK and defaultValue on Cancel.
QString inputBox(const QString& caption, const QString& prompt, const QString& defaultValue);

} // namespace platform
