/*
 * Turns the option pages into a map from control path to shown value, so that two looks can be
 * compared as plain data. The fresh-read check takes one map, asks for a full read, waits for it
 * and for the window to settle, then fails the test if a second map differs. Paths must match
 * between looks, so the widget tree has to keep its order.
 */
#include "PagesShown.h"

#include "WaitUntil.h"

#include "core/devicelink/SettingsImage.h"
#include "core/hub/PostMsg.h"
#include "widgets/keys/Buttoninterface.h"
#include "widgets/lighting/LampLight.h"
#include "widgets/sensor/Advanced.h"
#include "widgets/sensor/Sensor.h"

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QLabel>
#include <QStringList>

QMap<QString, QString> pagesShown(QWidget *top)
{
    QMap<QString, QString> values;
    const QList<QWidget *> pages { top->findChild<Buttoninterface *>(), top->findChild<Sensor *>(),
        top->findChild<LampLight *>(), top->findChild<Advanced *>() };
    for (QWidget *page : pages) {
        for (QWidget *w : page->findChildren<QWidget *>()) {
            // Judged against the page, not the screen: controls of a page that is not on show
            // still count, those hidden within their page do not.
            if (!w->isVisibleTo(page))
                continue;
            QString value;
            if (auto *b = qobject_cast<QAbstractButton *>(w))
                value = QStringLiteral("%1 %2").arg(b->isChecked()).arg(b->text());
            else if (auto *slider = qobject_cast<QAbstractSlider *>(w))
                value = QString::number(slider->value());
            else if (auto *c = qobject_cast<QComboBox *>(w))
                value = QStringLiteral("%1 %2").arg(c->currentIndex()).arg(c->currentText());
            else if (auto *l = qobject_cast<QLabel *>(w))
                value = l->text() + QLatin1Char(' ');
            else if (auto *box = qobject_cast<QAbstractSpinBox *>(w))
                value = box->text() + QLatin1Char(' ');
            else
                continue;
            // Built from the control upwards: a button `b` in an unnamed QFrame on Sensor gives
            // "b/", "QFrame/b/", then "Sensor/QFrame/b/"; a second control with that path gets a
            // "+" at the end.
            QString path;
            for (const QWidget *p = w; p && p != page; p = p->parentWidget())
                path = (p->objectName().isEmpty() ? QString::fromLatin1(p->metaObject()->className())
                                                  : p->objectName())
                    + QLatin1Char('/') + path;
            path = QString::fromLatin1(page->metaObject()->className()) + QLatin1Char('/') + path;
            while (values.contains(path))
                path += QLatin1Char('+');
            values.insert(path, value);
        }
    }
    return values;
}

QString shownDifferences(const QMap<QString, QString> &was, const QMap<QString, QString> &is)
{
    // Stands in for a control found at only one look, so one that appears or vanishes is reported
    // too.
    const QString none = QStringLiteral("(none)");
    QStringList lines;
    QStringList keys = was.keys() + is.keys();
    keys.removeDuplicates();
    for (const QString &key : keys)
        if (was.value(key, none) != is.value(key, none))
            lines << key + QStringLiteral(": ") + was.value(key, none) + QStringLiteral(" -> ") + is.value(key, none);
    return lines.join(QLatin1Char('\n'));
}

void freshReadShowsTheSame(const std::function<QMap<QString, QString>()> &shown,
    const std::function<void()> &settle, const QByteArray &log)
{
    const QMap<QString, QString> before = shown();
    // Counted on the GUI thread: the signal comes from the library's.
    QObject receiver;
    int filled = 0;
    // The connection ends with `receiver` when the function returns, so the lambda cannot touch
    // `filled` afterwards.
    QObject::connect(PostMsg::Instance(), &PostMsg::SigForm, &receiver, [&filled] { ++filled; });
    SettingsImage::requestFullRead();
    WAIT_VERIFY2_WITH_TIMEOUT(filled > 0, log + ": the mouse was not read again", 5000);
    settle();
    // A check that fails inside `settle` returns only from there, so the failure is asked for
    // here.
    if (QTest::currentTestFailed())
        return;
    const QMap<QString, QString> after = shown();
    QVERIFY2(
        before == after, qPrintable(log + ": shown before a fresh read\n" + shownDifferences(before, after)));
}

QAbstractButton *shownButton(QWidget *top, const QString &name)
{
    // isVisible() is false under a hidden ancestor, which passes over same-named buttons in hidden
    // dialogs.
    for (QAbstractButton *button : top->findChildren<QAbstractButton *>(name))
        if (button->isVisible())
            return button;
    return nullptr;
}
