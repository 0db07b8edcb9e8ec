#pragma once

#include "platform/Dialogs.h"

#include <optional>
#include <QList>
#include <QQueue>
#include <QString>
#include <QStringList>

namespace testsupport {

// Dialogs that show nothing: records every message box, input box, question and file dialog and answers them
// from queues.
// Installed while it lives.
class TestDialogs : public platform::DialogPresenter {
public:
    struct Message {
        QString text;
        QString caption;
        unsigned flags;
        QString detail = {}; // the smaller text beneath, of messageBoxWithDetail
    };
    struct Prompt {
        QString caption;
        QString prompt;
        QString defaultValue;
    };
    struct Question {
        QString text;
        QString caption;
        QStringList buttons;
        int defaultIndex;
        unsigned icon;
    };
    struct FileRequest {
        bool save; // saveFileName or folderName, else openFileName
        QString caption;
        QString startPath;
        QString filter;
        bool folder = false; // folderName
    };

    TestDialogs();
    ~TestDialogs() override;
    TestDialogs(const TestDialogs&) = delete;
    TestDialogs& operator=(const TestDialogs&) = delete;

    // The next message box returns button (IDOK when nothing is queued).
    void setNextAnswer(int button) { m_answers.enqueue(button); }
    // The next input box returns text on OK, or is cancelled for std::nullopt (also when nothing is queued).
    void setNextInput(std::optional<QString> text) { m_inputs.enqueue(std::move(text)); }
    // The next question returns index, -1 standing for Escape (also when nothing is queued).
    void setNextChoice(int index) { m_choices.enqueue(index); }
    // The next file or folder dialog returns path; empty stands for Cancel (also when nothing is queued).
    void setNextFileName(const QString& path) { m_fileNames.enqueue(path); }

    QList<Message> messages;
    QList<Prompt> prompts;
    QList<Question> questions;
    QList<FileRequest> fileRequests;

    int messageBox(const QString& text, const QString& caption, unsigned flags) override;
    int messageBoxWithDetail(const QString& text, const QString& detail, const QString& caption,
                             unsigned flags) override;
    bool inputQuery(const QString& caption, const QString& prompt, QString& value) override;
    int ask(const QString& text, const QString& caption, const QStringList& buttons, int defaultIndex,
            unsigned icon) override;
    QString openFileName(const QString& caption, const QString& startPath, const QString& filter) override;
    QString saveFileName(const QString& caption, const QString& startPath, const QString& filter) override;
    // Answers from the file names' queue, as the file dialogs.
    QString folderName(const QString& caption, const QString& startPath) override;

private:
    QQueue<int> m_answers;
    QQueue<std::optional<QString>> m_inputs;
    QQueue<int> m_choices;
    QQueue<QString> m_fileNames;
};

} // namespace testsupport
