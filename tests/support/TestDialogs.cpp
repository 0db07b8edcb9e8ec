#include "tests/support/TestDialogs.h"

namespace testsupport {

TestDialogs::TestDialogs()
{
    platform::setDialogPresenter(this);
}

TestDialogs::~TestDialogs()
{
    platform::setDialogPresenter(nullptr);
}

int TestDialogs::messageBox(const QString& text, const QString& caption, unsigned flags)
{
    return messageBoxWithDetail(text, QString(), caption, flags);
}

int TestDialogs::messageBoxWithDetail(const QString& text, const QString& detail, const QString& caption,
                                      unsigned flags)
{
    messages.append({text, caption, flags, detail});
    return m_answers.isEmpty() ? platform::IDOK : m_answers.dequeue();
}

bool TestDialogs::inputQuery(const QString& caption, const QString& prompt, QString& value)
{
    prompts.append({caption, prompt, value});
    const std::optional<QString> answer = m_inputs.isEmpty() ? std::nullopt : m_inputs.dequeue();
    if (!answer)
        return false;
    value = *answer;
    return true;
}

int TestDialogs::ask(const QString& text, const QString& caption, const QStringList& buttons,
                     int defaultIndex, unsigned icon)
{
    questions.append({text, caption, buttons, defaultIndex, icon});
    return m_choices.isEmpty() ? -1 : m_choices.dequeue();
}

QString TestDialogs::openFileName(const QString& caption, const QString& startPath, const QString& filter)
{
    fileRequests.append({false, caption, startPath, filter});
    return m_fileNames.isEmpty() ? QString() : m_fileNames.dequeue();
}

QString TestDialogs::saveFileName(const QString& caption, const QString& startPath, const QString& filter)
{
    fileRequests.append({true, caption, startPath, filter});
    return m_fileNames.isEmpty() ? QString() : m_fileNames.dequeue();
}

QString TestDialogs::folderName(const QString& caption, const QString& startPath)
{
    fileRequests.append({true, caption, startPath, QString(), true});
    return m_fileNames.isEmpty() ? QString() : m_fileNames.dequeue();
}

} // namespace testsupport
