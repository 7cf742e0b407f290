#pragma once

#include <QCompleter>
#include <QLineEdit>
#include <QStyledItemDelegate>

class QStringListModel;

namespace orvane {
class NameSet;
}

// Completes symbol names from a symbol world: the names of a name set or a list.
class MokSymbolCompleter : public QCompleter {
    Q_OBJECT
public:
    explicit MokSymbolCompleter(QObject* parent = nullptr);

    void SymbolWorld(const orvane::NameSet& names);
    void SymbolWorld(const QStringList& names);
    QStringList SymbolWorld() const;
    bool Contains(const QString& name) const;

private:
    QStringListModel* mpSymbols;
};

// A line edit for one symbol name. Mode 10 takes any valid symbol; mode 20 takes only
// names of its completer's symbol world, and shows another valid name as not acceptable.
class MokSymbolEdit : public QLineEdit {
    Q_OBJECT
public:
    enum SymbolModes { AnySymbol = 10, KnownSymbol = 20 };

    explicit MokSymbolEdit(QWidget* parent = nullptr);

    void setSymbol(const QString& symbol);
    QString Symbol() const { return text(); }
    void SymbolCompleter(MokSymbolCompleter* completer);
    MokSymbolCompleter* SymbolCompleter() const { return mpCompleter; }
    void SymbolMode(int mode);
    int SymbolMode() const { return mMode; }

private:
    void UpdateColor();

    MokSymbolCompleter* mpCompleter = nullptr;
    int mMode = AnySymbol;
};

// Edits a name column of a table with a symbol validator; an empty name is taken when the
// column allows it (states may have no name).
class MokSymbolDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit MokSymbolDelegate(bool allowEmpty, QObject* parent = nullptr);
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;

signals:
    // A typed character or a finished name that is no symbol, with the reason.
    void Refused(const QString& text);

private:
    bool mAllowEmpty;
};
