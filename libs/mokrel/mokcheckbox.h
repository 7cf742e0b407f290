#pragma once

#include <QCheckBox>

// A tri-state check box whose partial state only the program sets: a user click toggles
// between unchecked and checked, and a partial box becomes checked.
class MokCheckBox : public QCheckBox {
    Q_OBJECT
public:
    explicit MokCheckBox(QWidget* parent = nullptr);
    explicit MokCheckBox(const QString& text, QWidget* parent = nullptr);

protected:
    void nextCheckState() override;
};
