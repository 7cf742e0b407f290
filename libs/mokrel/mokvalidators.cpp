/*
 * Validators for symbol names and time values that explain their refusals. Text that can still
 * grow into a valid value is Intermediate. Anything else goes through Refuse, which shows the
 * reason only while the edit owning the validator has focus.
 */
#include "mokvalidators.h"

#include "mokstyle.h"

#include <QRegularExpression>
#include <QStatusBar>
#include <QToolTip>

namespace {

// A refused keystroke is otherwise silent: say why, in the status bar of the edit's window,
// or next to the edit in a window without one.
QValidator::State Refuse(const QValidator* validator, const QString& why)
{
    // The validator's parent must be the edit; otherwise, or without focus, the refusal is silent.
    auto* widget = qobject_cast<QWidget*>(validator->parent());
    if (!widget || !widget->hasFocus())
        return QValidator::Invalid;
    // Only a status bar that is a direct child of the window counts; the message stays for 5000
    // ms.
    if (auto* bar = widget->window()->findChild<QStatusBar*>(QString(), Qt::FindDirectChildrenOnly))
        bar->showMessage(why, 5000);
    else
        QToolTip::showText(widget->mapToGlobal(QPoint(0, widget->height())), why, widget);
    return QValidator::Invalid;
}

} // namespace

MokSymbolValidator::MokSymbolValidator(QObject* parent) : QValidator(parent) {}

QValidator::State MokSymbolValidator::validate(QString& input, int&) const
{
    if (MokStyle::ValidSymbol(input))
        return Acceptable;
    // Empty text, and a name that is no symbol, stay Intermediate so that typing can go on.
    if (input.isEmpty() || MokStyle::ValidName(input))
        return Intermediate;
    return Refuse(this, tr("\"%1\" is not a name: %2").arg(input, MokStyle::NameRule()));
}

MokOtuValidator::MokOtuValidator(QObject* parent) : QValidator(parent) {}

QValidator::State MokOtuValidator::validate(QString& input, int&) const
{
    bool ok = false;
    MokStyle::OtuFromQStr(input, &ok);
    if (ok)
        return Acceptable;
    // Matches spaces, an optional minus and "i" or "in": the beginnings of "inf" and "-inf". For
    // example, "-in" and "-" are Intermediate, while "-x" is refused.
    static const QRegularExpression prefix(QStringLiteral("^\\s*-?(i|in)?\\s*$"));
    if (prefix.match(input).hasMatch())
        return Intermediate;
    return Refuse(this, tr("\"%1\" is not a time: a time is a whole number of time units, \"inf\" or \"-inf\"").arg(input));
}
