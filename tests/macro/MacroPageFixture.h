#pragma once

// What the macro page's tests share: files in the macro folder, the lists as text,
// the page shown with one macro selected.
#include "ComboChoice.h"
#include "core/macro/MacroFolder.h"
#include "widgets/macro/Macro.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QSpinBox>
#include <QTest>

namespace MacroPageFixture
{
inline QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

inline QByteArray readMacro(const QString &name)
{
    return readFile(MacroFolder::filePath(name));
}

inline void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

inline void writeMacro(const QString &name, const QByteArray &bytes)
{
    writeFile(MacroFolder::filePath(name), bytes);
}

// Steps as the macro files hold them; a delay is a press step whose text is the time.
inline MacroStep press(const QString &name)
{
    return { name, MacroStep::Press };
}
inline MacroStep release(const QString &name)
{
    return { name, MacroStep::Release };
}
inline MacroStep delay(const QString &text)
{
    return { text, MacroStep::Press };
}

inline void emptyMacroFolder()
{
    QDir(MacroFolder::path()).removeRecursively();
    QVERIFY(QDir().mkpath(MacroFolder::path()));
}

// Step texts, a release marked with "^".
inline QStringList itemTexts(const QListWidget *list)
{
    QStringList texts;
    for (int row = 0; row < list->count(); ++row)
        texts.append(list->item(row)->text() + (list->item(row)->type() ? "^" : ""));
    return texts;
}

inline QStringList folderEntries()
{
    return QDir(MacroFolder::path()).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

template <typename T = QAbstractButton> T *child(const QWidget *page, const char *name)
{
    T *widget = page->findChild<T *>(QLatin1String(name));
    if (!widget)
        qWarning("no widget %s", name);
    return widget;
}

// Selects a macro the way the user does: a click on its item.
inline void clickMacro(Macro &page, const QString &name)
{
    const QList<QListWidgetItem *> items = page.listWidgetHong->findItems(name, Qt::MatchExactly);
    QVERIFY2(!items.isEmpty(), qPrintable(name + " is not listed"));
    QListWidget *list = page.listWidgetHong;
    list->scrollToItem(items.first());
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(items.first()).center());
    QCOMPARE(page.listWidgetHong->currentItem(), items.first());
}

// Jump on the macro page of the window `top` with a step added and three cycles, unsaved;
// null when the page or the step could not be reached.
inline Macro *editJump(QWidget *top)
{
    QTest::mouseClick(top->findChild<QAbstractButton *>("MacroButton"), Qt::LeftButton);
    Macro *macros = top->findChild<Macro *>();
    if (!macros)
        return nullptr;
    clickMacro(*macros, "Jump");
    if (!chooseComboItem(child<QComboBox>(macros, "ChooseEvent"), 5))
        return nullptr;
    macros->NumberEdit->setValue(3);
    return macros;
}

inline void clickStep(Macro &page, int row)
{
    QListWidget *list = page.listWidgetKey;
    list->scrollToItem(list->item(row));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(row)).center());
    QCOMPARE(list->currentRow(), row);
}
} // namespace MacroPageFixture
