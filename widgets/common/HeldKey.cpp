#include "widgets/common/HeldKey.h"

#include <QEvent>
#include <QKeyEvent>
#include <QObject>
#include <QWidget>

namespace
{
// A shortcut is tried only when no widget on the way from the focus to the window takes
// the key first (the override event): the dialog takes the repeats.
class HeldKeyFilter : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::ShortcutOverride && static_cast<QKeyEvent *>(event)->isAutoRepeat()) {
            event->accept();
            return true;
        }
        return QObject::eventFilter(watched, event);
    }
};
} // namespace

void answerNewKeyPressesOnly(QWidget *dialog)
{
    dialog->installEventFilter(new HeldKeyFilter(dialog));
}
