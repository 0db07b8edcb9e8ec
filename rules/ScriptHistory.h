#pragma once

#include <QDateTime>
#include <QList>
#include <QString>

// The scripts that "生成阶梯" replaced, kept in the folder "阶梯历史" beside the script: one file per
// version, named by the local date and time it was replaced ("阶梯 2027-01-03 09-30-05.txt", a second
// one in the same second "阶梯 2027-01-03 09-30-05 (2).txt"), never overwritten. A plain value over the
// folder; nothing is touched before keep() or prune().
class ScriptHistory {
public:
    // One kept version.
    struct Version {
        QString path;       // the file
        QDateTime replaced; // when it was replaced, local time
        int sequence = 1;   // its place among versions replaced in the same second
    };

    // The history of the script at scriptPath, keeping the newest limit versions (0: every one).
    explicit ScriptHistory(QString scriptPath, int limit = 0);

    // The folder's name: "阶梯历史".
    static const QString& folderName();
    // The folder beside the script.
    QString folder() const;
    // The script whose versions these are.
    const QString& scriptPath() const { return m_scriptPath; }
    // How many versions prune() keeps; 0 for all.
    int limit() const { return m_limit; }

    // Copies the script as it is now into the folder (made when missing) as the version replaced at when,
    // under a name no version has; returns the new file's path. The copy is complete or absent: written
    // beside its name, flushed, then named. Throws platform::Error saying why and what to do when the
    // script can't be read or the copy can't be made; the script is untouched either way.
    QString keep(const QDateTime& when) const;
    // The versions in the folder, newest first; files of other names are none. Never throws.
    QList<Version> versions() const;
    // Removes the oldest versions beyond limit(); returns how many went. A version that can't be removed
    // stays. Never throws.
    int prune() const;

    // The file name of the version replaced at when, sequence-th in that second. Never throws.
    static QString fileName(const QDateTime& when, int sequence = 1);
    // The version a file name stands for; an invalid replaced time for a name of another form.
    static Version parse(const QString& fileName);

private:
    QString m_scriptPath;
    int m_limit;
};
