#include "core/settings/QtTranslations.h"

#include <QCoreApplication>
#include <QEvent>
#include <QLibraryInfo>
#include <QTranslator>

namespace
{
bool isQtsOwnDialog(const QObject *object)
{
    for (const char *name : { "QColorDialog", "QFileDialog", "QMessageBox", "QInputDialog", "QFontDialog",
             "QProgressDialog", "QErrorMessage", "QWizard" }) {
        if (object->inherits(name))
            return true;
    }
    return false;
}

// Installing a translator tells every window the language changed. Our windows take
// their texts from the language files when the language is chosen, and their forms
// answer that event by putting the form's own texts (and sheets) back; only Qt's own
// dialogs, which translate themselves, get it.
class QtDialogsOnly : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::LanguageChange || !watched->isWidgetType())
            return false;
        for (const QObject *o = watched; o; o = o->parent()) {
            if (isQtsOwnDialog(o))
                return false;
        }
        return true;
    }
};
} // namespace

void UseQtTranslations(int languageIndex)
{
    // One translator for the whole run; loading another catalogue into it replaces the last.
    static QTranslator *translator = nullptr;
    static int loaded = 0;
    if (languageIndex == loaded)
        return;
    if (translator)
        QCoreApplication::removeTranslator(translator);
    loaded = 0;
    const char *catalogue = languageIndex == 1 ? "qtbase_zh_CN" : languageIndex == 2 ? "qtbase_zh_TW" : nullptr;
    if (!catalogue)
        return;
    if (!translator) {
        translator = new QTranslator(QCoreApplication::instance());
        QCoreApplication::instance()->installEventFilter(new QtDialogsOnly(QCoreApplication::instance()));
    }
    if (!translator->load(QLatin1String(catalogue), QLibraryInfo::location(QLibraryInfo::TranslationsPath)))
        return;
    QCoreApplication::installTranslator(translator);
    loaded = languageIndex;
}
