#include "gui/kelnameentry.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QWidget>

KelNameEntry::KelNameEntry(QWidget* box, QLineEdit* edit, std::function<void()> restore)
    : QObject(box), mBox(box), mEdit(edit), mRestore(std::move(restore))
{
    box->installEventFilter(this);
    connect(edit, &QLineEdit::textEdited, this, [this] { mHasRefused = false; });
}

bool KelNameEntry::Refused() const
{
    return mHasRefused && mEdit && mEdit->text() == mRefused;
}

void KelNameEntry::Refuse(const QString& text)
{
    if (!mEdit || !mBox)
        return;
    if (!mBox->isVisible()) {
        Restore();
        return;
    }
    mRefused = text;
    mHasRefused = true;
    mEdit->setText(text);
    // Refused on leaving: the focus change under way ends first.
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (!Refused() || !mBox->isVisible())
                return;
            mBox->setFocus(Qt::OtherFocusReason);
            mEdit->selectAll();
        },
        Qt::QueuedConnection);
}

void KelNameEntry::Restore()
{
    mHasRefused = false;
    mRestore();
}

bool KelNameEntry::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != mBox || !mEdit)
        return QObject::eventFilter(watched, event);
    if (event->type() == QEvent::FocusOut && static_cast<QFocusEvent*>(event)->reason() != Qt::PopupFocusReason) {
        if (Refused())
            Restore();
    } else if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape
               && static_cast<QKeyEvent*>(event)->modifiers() == Qt::NoModifier) {
        // Only a name being typed is given back; an Escape with nothing to give back goes
        // on (it closes the menu or box the edit is in).
        const QString typed = mEdit->text();
        Restore();
        if (mEdit->text() != typed) {
            mEdit->selectAll();
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}
