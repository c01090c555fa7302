/*
 * Turns a click on a function-panel entry, or a bind request, into a key function written to the
 * device. connectEntries links buttons to assign or assignDpiLock, which work on the row selected
 * in KeyRows, while the two bind methods are given their key. On each path the device write comes
 * first, and the row's label and stored function follow only if it succeeded.
 */
#include "widgets/keys/KeyAssignments.h"
#include "ui_Buttoninterface.h"

#include "core/codecs/KeyCodec.h"
#include "core/codecs/KeyKinds.h"
#include "core/devicelink/SettingsWriters.h"
#include "core/hub/Globals.h"
#include "core/settings/ConfigIni.h"
#include "widgets/keys/KeyFunctionPanel.h"
#include "widgets/keys/KeyRows.h"

#include <QToolButton>

using namespace KeyKinds;

// Rows, panel, sensor table and sensor id are held by reference, so they must outlive this object,
// and a changed id is seen the next time a label is made.
KeyAssignments::KeyAssignments(QWidget *page, Ui::Buttoninterface *ui, KeyRows &rows, KeyFunctionPanel &panel,
    const SensorTable &sensorDefines, const QString &sensorId)
    : page(page)
    , ui(ui)
    , rows(rows)
    , panel(panel)
    , sensorDefines(sensorDefines)
    , sensorId(sensorId)
{
}

// A click that unchecks a button does nothing. With no key selected (a negative index) nothing is
// written, yet the panel still closes.
void KeyAssignments::assign(
    bool checked, bool clear, int kind, int p1, int p2, const QString &label, const KeyEventsRecord *record)
{
    if (!checked)
        return;
    if (clear)
        panel.clearChoice();
    const int key = rows.selectedKey();
    if (key >= 0) {
        const bool stored = record
            ? SetFlashKeyEvents(key, KeyFunction { uint8_t(kind), uint8_t(p1), uint8_t(p2) }, *record)
            : SetFlashKey(key, kind, p1, p2);
        // The row and mirrors show only what the device took.
        if (stored) {
            rows.row(key)->setText(label);
            rows.setFunction(key, kind, p1, p2);
        }
    }
    panel.close();
}

void KeyAssignments::assignDpiLock(bool checked, int dpi)
{
    if (!checked)
        return;
    const int code
        = KeyCodec::DpiToSensorCode(sensorDefines, ConfigTable::sensor(currentDevice.driveIndex), dpi);
    // No code fits one byte: storing a cut value would lock the key at another DPI.
    if (code < 0) {
        panel.close();
        return;
    }
    // A DPI the sensor's table lacks is stored as the nearest code: label what is stored.
    assign(true, false, DpiLock, code, 0, panel.dpiLockLabel(code, sensorId));
}

// To be called once: a second call would connect each button again and write twice per click. The
// connections end with the page, but the lambdas also use this object, which therefore has to live
// as long as the page can be clicked.
void KeyAssignments::connectEntries()
{
    auto plain = [this](QAbstractButton *button, bool clear, int kind, int p1) {
        // The caption is read at the click, so the row gets the text of the language then in use.
        QObject::connect(button, &QAbstractButton::clicked, page,
            [=](bool checked) { assign(checked, clear, kind, p1, 0, button->text()); });
    };
    // This button belongs to the category group, so checking it does not uncheck an entry of the
    // function group; clear is true to do that.
    plain(ui->DPI_3, true, ProfileSwitch, 0);
    plain(ui->VolumeUp_2, false, HorizontalScroll, 1);
    plain(ui->VolumeDown_2, false, HorizontalScroll, 2);
    plain(ui->VolumeUp_14, false, VerticalScroll, 1);
    plain(ui->VolumeDown_14, false, VerticalScroll, 2);
    plain(ui->VolumeUp_4, false, LightToggle, 0);
    plain(ui->VolumeUp_5, false, LightToggle, 1);
    plain(ui->VolumeUp_6, false, LightToggle, 3);
    plain(ui->VolumeUp_7, false, LightToggle, 4);
    for (const auto &lock : KeyFunctionPanel::dpiLocks) {
        auto *button = page->findChild<QAbstractButton *>(QLatin1String(lock.second));
        const int dpi = lock.first;
        QObject::connect(
            button, &QAbstractButton::clicked, page, [=](bool checked) { assignDpiLock(checked, dpi); });
    }
    for (const ConsumerKey &media : KeyCodec::ConsumerKeys()) {
        auto *button = page->findChild<QAbstractButton *>(QLatin1String(media.button));
        const int usage = media.usage;
        QObject::connect(button, &QAbstractButton::clicked, page, [=](bool checked) {
            const KeyEventsRecord record = KeyCodec::BuildConsumerKey(usage);
            assign(checked, false, KeyEvents, 0, 0, button->text(), &record);
        });
    }
}

// Unlike assign, this leaves the panel open on page_2, even when the key or the text is refused or
// the write fails.
void KeyAssignments::bindCombination(int key, const QString &text)
{
    ui->stackedWidget_2->setCurrentWidget(ui->page_9);
    panel.clearChoice();
    // A name no key has would be stored as usage 0: nothing is written for it.
    if (key >= 0 && key < RowCount && KeyCodec::IsCombinationText(text)) {
        const KeyEventsRecord record = KeyCodec::BuildKeyCombination(key, text);
        if (SetFlashKeyEvents(key, KeyFunction { KeyEvents, 0, 0 }, record)) {
            rows.setFunction(key, KeyEvents, 0, 0);
            // What the record holds: a fourth name and later ones are not stored.
            rows.row(key)->setText(KeyCodec::CombinationText(record));
        }
    }
    ui->stackedWidget->setCurrentWidget(ui->page_2);
    panel.setScrollBarWidth(true);
    ui->stackedWidget_2->setCurrentWidget(ui->page_9);
}

// The selector only finds the entry; what is written is that entry's usage. An unknown selector, a
// key out of range or a failed write changes nothing, and the panel's pages are left alone.
void KeyAssignments::bindConsumer(int key, int selector)
{
    const ConsumerKey *media
        = selector >= 0 && selector <= 0xFF ? KeyCodec::FindConsumerKey(selector) : nullptr;
    if (!media || key < 0 || key >= RowCount)
        return;
    if (!SetFlashKeyEvents(key, KeyFunction { KeyEvents, 0, 0 }, KeyCodec::BuildConsumerKey(media->usage)))
        return;
    rows.setFunction(key, KeyEvents, 0, 0);
    rows.row(key)->setText(panel.caption(media->button));
}
