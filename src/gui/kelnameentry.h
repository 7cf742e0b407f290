#pragma once

#include <QObject>
#include <QPointer>

#include <functional>

class QLineEdit;
class QWidget;

// Keeps a refused name where it was typed: the text stays in its edit, selected and with the
// keyboard on it, so that what is typed next replaces it. Escape, or leaving the edit once
// more with the refused text unchanged, gives back the name the edit had (restore).
class KelNameEntry : public QObject {
    Q_OBJECT

public:
    // The box is the widget that takes the keyboard (the edit itself, or its combo box).
    KelNameEntry(QWidget* box, QLineEdit* edit, std::function<void()> restore);

    void Refuse(const QString& text);
    // The box shows the refused text, still unchanged.
    bool Refused() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Restore();

    QPointer<QWidget> mBox;
    QPointer<QLineEdit> mEdit;
    std::function<void()> mRestore;
    QString mRefused;
    bool mHasRefused = false;
};
