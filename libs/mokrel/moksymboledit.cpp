/*
 * Keeps a sorted, duplicate-free list of known symbols in the completer's string model, and
 * Contains binary-searches that list, so it depends on the sort. MokSymbolEdit installs a
 * validator that runs the plain symbol check and, in KnownSymbol mode, also requires the name to
 * be in its completer. The edit recolours its text on every change and whenever its completer or
 * mode changes. MokSymbolDelegate gives cells a line edit with the plain validator and writes back
 * only acceptable text, or empty text when allowed; otherwise it emits Refused with the name rule.
 */
#include "moksymboledit.h"

#include "mokstyle.h"
#include "mokvalidators.h"

#include "orvane/sets/nameset.h"

#include <QStringListModel>

MokSymbolCompleter::MokSymbolCompleter(QObject* parent)
    : QCompleter(parent), mpSymbols(new QStringListModel(this))
{
    setModel(mpSymbols);
    setCaseSensitivity(Qt::CaseSensitive);
    // This declared sorting must match the case-sensitive sort in SymbolWorld for the completer's
    // lookups to be correct.
    setModelSorting(QCompleter::CaseSensitivelySortedModel);
}

void MokSymbolCompleter::SymbolWorld(const orvane::NameSet& names)
{
    QStringList list;
    for (auto it = names.Begin(); it != names.End(); ++it)
        list << MokStyle::QStrFromStr(names.SymbolicName(*it));
    SymbolWorld(list);
}

void MokSymbolCompleter::SymbolWorld(const QStringList& names)
{
    QStringList sorted = names;
    // Sorting is what Contains relies on. For example, {"b", "a", "b"} is stored as ["a", "b"].
    sorted.sort(Qt::CaseSensitive);
    sorted.removeDuplicates();
    mpSymbols->setStringList(sorted);
}

QStringList MokSymbolCompleter::SymbolWorld() const
{
    return mpSymbols->stringList();
}

bool MokSymbolCompleter::Contains(const QString& name) const
{
    const QStringList& list = mpSymbols->stringList();
    // lower_bound uses QString's operator<, which orders the same way as the case-sensitive sort
    // above.
    auto it = std::lower_bound(list.begin(), list.end(), name);
    return it != list.end() && *it == name;
}

namespace {

// A symbol validator that, in the known-symbol mode, takes only names of the world.
class KnownSymbolValidator : public MokSymbolValidator {
public:
    explicit KnownSymbolValidator(MokSymbolEdit* edit) : MokSymbolValidator(edit), mpEdit(edit) {}
    State validate(QString& input, int& pos) const override
    {
        State state = MokSymbolValidator::validate(input, pos);
        // A result the base validator does not accept is returned unchanged; outside KnownSymbol
        // mode no further check is made.
        if (state != Acceptable || mpEdit->SymbolMode() != MokSymbolEdit::KnownSymbol)
            return state;
        MokSymbolCompleter* completer = mpEdit->SymbolCompleter();
        // Without a completer, nothing is Acceptable in KnownSymbol mode, so a well-formed name
        // stays Intermediate.
        return completer && completer->Contains(input) ? Acceptable : Intermediate;
    }

private:
    MokSymbolEdit* mpEdit;
};

} // namespace

MokSymbolEdit::MokSymbolEdit(QWidget* parent) : QLineEdit(parent)
{
    setValidator(new KnownSymbolValidator(this));
    connect(this, &QLineEdit::textChanged, this, &MokSymbolEdit::UpdateColor);
}

void MokSymbolEdit::setSymbol(const QString& symbol)
{
    setText(symbol);
}

void MokSymbolEdit::SymbolCompleter(MokSymbolCompleter* completer)
{
    mpCompleter = completer;
    setCompleter(completer);
    UpdateColor();
}

void MokSymbolEdit::SymbolMode(int mode)
{
    mMode = mode;
    UpdateColor();
}

void MokSymbolEdit::UpdateColor()
{
    QPalette pal = palette();
    // Empty text stays black, so only a non-empty name that fails the validator is shown in the
    // darkened error colour.
    pal.setColor(QPalette::Text, text().isEmpty() || hasAcceptableInput() ? QColor(Qt::black) : MokStyle::Color(5).darker(150));
    setPalette(pal);
}

MokSymbolDelegate::MokSymbolDelegate(bool allowEmpty, QObject* parent)
    : QStyledItemDelegate(parent), mAllowEmpty(allowEmpty)
{
}

QWidget* MokSymbolDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const
{
    auto* edit = new QLineEdit(parent);
    edit->setValidator(new MokSymbolValidator(edit));
    // createEditor is const, and emitting a signal needs a non-const object, hence the const_cast.
    auto* self = const_cast<MokSymbolDelegate*>(this);
    connect(edit, &QLineEdit::inputRejected, self, [self] {
        emit self->Refused(tr("That character is not taken: %1").arg(MokStyle::NameRule()));
    });
    return edit;
}

void MokSymbolDelegate::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const
{
    auto* edit = static_cast<QLineEdit*>(editor);
    // Invalid text that equals the stored value is dropped silently. Invalid edited text emits
    // Refused, and the model keeps its old value.
    if (edit->hasAcceptableInput() || (mAllowEmpty && edit->text().isEmpty()))
        model->setData(index, edit->text(), Qt::EditRole);
    else if (edit->text() != index.data(Qt::EditRole).toString())
        emit const_cast<MokSymbolDelegate*>(this)->Refused(tr("\"%1\" is no valid name: %2").arg(edit->text(), MokStyle::NameRule()));
}
