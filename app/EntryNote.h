#pragma once

#include <QLabel>
#include <QPointer>
#include <QString>

class QTimer;

// A short note at a control, as a Windows number field's balloon says why a key did nothing: shown below
// the control for a few seconds, until the next note, or until the control is hidden (its page left). One
// per window, named "entryNote".
class EntryNote : public QLabel {
public:
    // Shows text below control, in the note of control's window (made at the first note).
    static void show(QWidget* control, const QString& text);
    // The note of window, or nullptr when none was shown there yet.
    static EntryNote* of(QWidget* window);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit EntryNote(QWidget* window);

    QTimer* m_timer;
    QPointer<QWidget> m_control; // the control noted
};
