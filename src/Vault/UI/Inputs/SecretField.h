#pragma once
// A line edit for a secret that lets none of its characters outlive their use. Besides its text, Qt's line edit
// keeps every character typed or removed in its undo history, one entry each, and clearing the history leaves the
// entries where they are until later edits write over them: wipe() overwrites the text (SecretText) and then writes
// over the history with as many edits of filler as it can hold. The field keeps that bound as its text changes
// (a change records at most the characters it removed and those it inserted, with a selection and a separator
// entry); an edit made while its signals are blocked goes uncounted. Going, the field wipes itself. Its echo mode
// and everything else are the caller's. Main thread only.

#include <QLineEdit>

namespace drovane {

class SecretField : public QLineEdit {
    Q_OBJECT
  public:
    explicit SecretField(QWidget* parent = nullptr);
    ~SecretField() override;

    // Empties the field with its text and undo history overwritten in memory; emits no signal.
    void wipe();

  private:
    void countChange(const QString& text);

    qsizetype length_ = 0;        // of the text at the last change counted
    qsizetype historyBound_ = 0;  // the undo history has at most this many entries to write over
};

}  // namespace drovane
