#pragma once

#include "rules/ScriptGenerator.h"
#include "rules/ScriptHistory.h"

#include <optional>
#include <QList>
#include <QString>
#include <QWidget>

class QLabel;
class QPushButton;
class QTableWidget;

// 文件 ▸ 历史阶梯…: the script in force and the versions that 生成阶梯 replaced, newest first, each with
// when it was replaced, its tiers and what changed against the version before it (SchemeChanges' words).
// 打开 and 对比 are the window's to do: this view only asks for them. A thin view over ScriptHistory.
class HistoryWindow : public QWidget {
    Q_OBJECT
public:
    // One row: the script in force, or a kept version.
    struct Row {
        QString path;
        bool inForce = false;               // 阶梯.txt itself
        QDateTime replaced;                 // for a version: when it was replaced
        std::optional<ScriptInputs> inputs; // when the builder wrote it
        QString notOpened;                  // why not, otherwise
    };

    // The view of history; the scripts are read in codePage.
    HistoryWindow(ScriptHistory history, int codePage, QWidget* parent = nullptr);

    QLabel* lblFolder;         // where the versions are, and how many are kept
    QTableWidget* tblVersions; // 替换时间, 档数, 与上一版相比
    QPushButton* btnOpen;      // 打开: only for a script the builder wrote
    QPushButton* btnCompare;   // 对比
    QPushButton* btnClose;     // 关闭

    // Reads the folder and the scripts again; the row selected stays selected when it is still there.
    // Never throws.
    void refresh();
    // The rows shown, in order.
    const QList<Row>& rows() const { return m_rows; }
    // The row selected, or -1.
    int selectedRow() const;

signals:
    // 打开 (or a double-click) on the row of path.
    void openRequested(const QString& path);
    // 对比 on the row of path.
    void compareRequested(const QString& path);

protected:
    // Enter on the list is 打开.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void updateButtons();
    void requestOpen();

    ScriptHistory m_history;
    int m_codePage;
    QList<Row> m_rows;
};
