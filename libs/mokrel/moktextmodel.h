#pragma once

#include "mokmodel.h"
#include "mokview.h"

class QPlainTextEdit;

// The model of any registered type without an editor of its own: its view shows and edits
// the object's token form.
class MokTextModel : public MokModel {
    Q_OBJECT
public:
    explicit MokTextModel(const QString& type, QObject* parent = nullptr);

    MokView* NewView(QWidget* parent = nullptr) override;

    // Parses text as the object's token form and, when it reads, takes it as one edit; the
    // name stays the model's. Throws orvane::Exception when the text does not read.
    void ApplyText(const QString& text);
    QString Text() const;
};

// The editor of a text model: the token form in a plain text editor. "Apply" (and every
// flush) checks the text and takes it; text that does not read stays in the editor, and
// its fault goes out as the model's error message.
class MokTextView : public MokView {
    Q_OBJECT
public:
    explicit MokTextView(QWidget* parent = nullptr);

    QPlainTextEdit* Editor() const { return mpEditor; }
    // Room for a token form's usual lines: 80 columns, 30 lines.
    QSize sizeHint() const override;

public slots:
    // False when the text does not read.
    bool UserApply();

protected:
    void DoModel() override;
    void DoFlush() override;

private:
    void UpdateText();
    void UpdateHighlites();

    QPlainTextEdit* mpEditor;
    QAction* mpApplyAction;
    QAction* mpRevertAction;
};
