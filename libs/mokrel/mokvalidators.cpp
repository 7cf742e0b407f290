#include "mokvalidators.h"

#include "mokstyle.h"

#include <QRegularExpression>

MokSymbolValidator::MokSymbolValidator(QObject* parent) : QValidator(parent) {}

QValidator::State MokSymbolValidator::validate(QString& input, int&) const
{
    if (MokStyle::ValidSymbol(input))
        return Acceptable;
    return input.isEmpty() || MokStyle::ValidName(input) ? Intermediate : Invalid;
}

MokOtuValidator::MokOtuValidator(QObject* parent) : QValidator(parent) {}

QValidator::State MokOtuValidator::validate(QString& input, int&) const
{
    bool ok = false;
    MokStyle::OtuFromQStr(input, &ok);
    if (ok)
        return Acceptable;
    static const QRegularExpression prefix(QStringLiteral("^\\s*-?(i|in)?\\s*$"));
    return prefix.match(input).hasMatch() ? Intermediate : Invalid;
}
