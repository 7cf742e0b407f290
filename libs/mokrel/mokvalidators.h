#pragma once

#include <QValidator>

// Accepts symbol names only (MokStyle::ValidSymbol); a keyword or an empty text is
// intermediate, so that typing may go on.
class MokSymbolValidator : public QValidator {
    Q_OBJECT
public:
    explicit MokSymbolValidator(QObject* parent = nullptr);
    State validate(QString& input, int& pos) const override;
};

// Accepts time values: whole numbers of time units, "inf" and "-inf".
class MokOtuValidator : public QValidator {
    Q_OBJECT
public:
    explicit MokOtuValidator(QObject* parent = nullptr);
    State validate(QString& input, int& pos) const override;
};
