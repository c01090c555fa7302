#include "macro/Macro.h"

#include "app/DialogPlacement.h"
#include "app/Globals.h"
#include "app/PostMsg.h"
#include "dialogs/SameMacro.h"
#include "keys/MacroKeyNames.h"
#include "macro/MacroExportFile.h"
#include "macro/MacroFolder.h"
#include "platform/AppPaths.h"
#include "platform/DialogSeam.h"
#include "settings/LanguageTables.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDir>
#include <QHBoxLayout>
#include <QListWidget>
#include <QSpinBox>
#include <QVBoxLayout>

Macro::Macro(QWidget *parent)
    : QWidget(parent)
    , pictureDir(AppDir() + QStringLiteral("/Picture/Macro/"))
{
    // The lists and the repeat options that the macro files fill and read.
    listWidgetHong = new QListWidget(this);
    listWidgetHong->setObjectName(QStringLiteral("listWidgetHong"));
    listWidgetKey = new QListWidget(this);
    listWidgetKey->setObjectName(QStringLiteral("listWidgetKey"));
    auto makeBox = [this](const char *name) {
        auto *box = new QCheckBox(this);
        box->setObjectName(QLatin1String(name));
        return box;
    };
    ReUntilLoose = makeBox("ReUntilLoose");
    ReUntilClick = makeBox("ReUntilClick");
    ReUntil = makeBox("ReUntil");
    ReNumber = makeBox("ReNumber");
    ReNumber->setChecked(true);
    NumberEdit = new QSpinBox(this);
    NumberEdit->setObjectName(QStringLiteral("NumberEdit"));
    NumberEdit->setRange(1, MacroFile::MaxCycles);
    NumberEdit->setButtonSymbols(QAbstractSpinBox::NoButtons);
    repeatGroup = new QButtonGroup(this);
    repeatGroup->setExclusive(true);
    for (QCheckBox *box : { ReUntilLoose, ReUntilClick, ReNumber, ReUntil })
        repeatGroup->addButton(box);
    auto *options = new QVBoxLayout;
    for (QWidget *w :
        std::initializer_list<QWidget *> { ReUntilLoose, ReUntilClick, ReUntil, ReNumber, NumberEdit })
        options->addWidget(w);
    options->addStretch();
    auto *layout = new QHBoxLayout(this);
    layout->addWidget(listWidgetHong);
    layout->addWidget(listWidgetKey);
    layout->addLayout(options);

    PostMsg::Connect(
        SIGNAL(SigButtonToMacro(FlashDataMap, int)), this, SLOT(SlotButtonToMacro(FlashDataMap, int)));
    PostMsg::Connect(
        SIGNAL(SigMacroDownLoadData(QString, int)), this, SLOT(SlotMacroDownLoadData(QString, int)));
    PostMsg::Connect(SIGNAL(SigSetMacroPage()), this, SLOT(SlotSetMacroPage()));
    PostMsg::Connect(SIGNAL(SigAllLanguage(int)), this, SLOT(SlotAllLanguage(int)));
    SlotAllLanguage(languageIndex);

    QDir().mkpath(MacroFolder::path());
    ListMacroFiles();
}

void Macro::SlotButtonToMacro(FlashDataMap /*DataMap*/, int /*KeyNumer*/)
{
}

void Macro::SlotMacroDownLoadData(QString /*MacroName*/, int /*index*/)
{
}

void Macro::SlotSetMacroPage()
{
    if (macroRecording) {
        macroRecording = false;
        emit PostMsg::Instance()->SigStartRecord(1);
    }
}

void Macro::SlotAllLanguage(int index)
{
    // Macro steps name mouse buttons by these labels; until they are set every
    // click step would be saved as keyboard usage 0.
    SetMouseButtonNames(index);
}

QString Macro::currentMacroName() const
{
    const QListWidgetItem *item = listWidgetHong->currentItem();
    return item ? item->text() : QString();
}

void Macro::ListMacroFiles()
{
    for (const QString &name : MacroFolder::listMacroNames())
        listWidgetHong->addItem(name);
}

MacroSteps Macro::StepsFromList() const
{
    MacroSteps steps;
    for (int row = 0; row < listWidgetKey->count(); ++row) {
        const QListWidgetItem *item = listWidgetKey->item(row);
        steps.append({ item->text(), item->type() == 0 ? MacroStep::Press : MacroStep::Release });
    }
    return steps;
}

QListWidgetItem *Macro::MakeStepItem(const MacroStep &step) const
{
    const MacroExportFile::StepKind kind = MacroExportFile::kindOf(step);
    const int type = kind == MacroExportFile::StepKind::Release ? 1 : 0;
    return new QListWidgetItem(
        QIcon(pictureDir + MacroExportFile::pictureName(kind)), step.text, nullptr, type);
}

void Macro::LoadMacroFile()
{
    if (listWidgetHong->currentRow() >= 0) {
        listWidgetKey->clear();
        if (const std::optional<MacroFile::Contents> contents
            = MacroFile::load(currentMacroName(), MacroFolder::path())) {
            // A file without a first line (not saved yet) leaves the options as they are.
            if (contents->repeatMode) {
                const int mode = *contents->repeatMode;
                if (mode == MacroFile::UntilReleased) {
                    ReUntilLoose->setChecked(true);
                } else if (mode == MacroFile::UntilAnyPressed) {
                    ReUntilClick->setChecked(true);
                } else if (mode == MacroFile::UntilThisPressed) {
                    ReUntil->setChecked(true);
                } else {
                    ReNumber->setChecked(true);
                    NumberEdit->setValue(mode);
                }
            }
            for (const MacroStep &step : contents->steps)
                listWidgetKey->addItem(MakeStepItem(step));
        }
    }
    // The caller blocked these while it selected the macro.
    repeatGroup->blockSignals(false);
    NumberEdit->blockSignals(false);
}

bool Macro::CreateMacroFile()
{
    return MacroFile::create(currentMacroName(), MacroFolder::path());
}

bool Macro::SaveMacroFile(const QString &firstLine)
{
    if (listWidgetHong->currentRow() < 0)
        return false;
    return MacroFile::save(currentMacroName(), firstLine, StepsFromList(), MacroFolder::path());
}

bool Macro::StoreDeviceMacroFile(const QString &name)
{
    return MacroFile::appendSteps(name, StepsFromList(), MacroFolder::path());
}

bool Macro::RenameMacroFile(const QString &oldName, const QString &newName)
{
    return MacroFile::rename(oldName, newName, MacroFolder::path());
}

int Macro::CurrentRepeatMode() const
{
    if (ReUntilLoose->isChecked())
        return MacroFile::UntilReleased;
    if (ReUntilClick->isChecked())
        return MacroFile::UntilAnyPressed;
    if (ReUntil->isChecked())
        return MacroFile::UntilThisPressed;
    return NumberEdit->value();
}

void Macro::ShowMacroNotice(const QString &text)
{
    SameMacro notice;
    if (!text.isNull())
        notice.SetMessageText(text);
    // Placed as the page places its notices: as if 110 high, shifted left and up.
    placeDialogOver(&notice, this, -100, -50, QSize(300, 110));
    runModal(&notice);
}

bool Macro::AcceptNewMacroName(const QString &name)
{
    if (!MacroFolder::isValidMacroName(name)) {
        ShowMacroNotice(languageText(LanguageTables::macro, QStringLiteral("DialogInvalidMacroName")));
        return false;
    }
    const bool listed = !listWidgetHong->findItems(name, Qt::MatchFixedString).isEmpty();
    if (listed || MacroFolder::macroFileExists(name)) {
        ShowMacroNotice(QString());
        return false;
    }
    return true;
}

void Macro::ExPortMacro()
{
    if (listWidgetHong->currentRow() < 0)
        return;
    const QString path = chooseSaveFileName(
        this, QStringLiteral("FileSave"), QDir::homePath(), QStringLiteral("File(*.ini)"));
    if (path.isEmpty())
        return;
    if (!MacroExportFile::write(path, currentMacroName(), CurrentRepeatMode(), StepsFromList()))
        ShowMacroNotice(languageText(LanguageTables::macro, QStringLiteral("DialogMacroFileFailed")));
}

void Macro::InPortMacro()
{
    const QString path = chooseOpenFileName(
        this, QStringLiteral("SelectFile"), QDir::homePath(), QStringLiteral("File(*.ini)"));
    if (path.isEmpty())
        return;
    QStringList listed;
    for (int row = 0; row < listWidgetHong->count(); ++row)
        listed.append(listWidgetHong->item(row)->text());
    const MacroExportFile::ImportResult result
        = MacroExportFile::importFile(path, MacroFolder::path(), listed);
    switch (result.status) {
    case MacroExportFile::ImportStatus::Imported:
        break;
    case MacroExportFile::ImportStatus::NameExists:
        ShowMacroNotice(QString());
        return;
    case MacroExportFile::ImportStatus::InvalidName:
        ShowMacroNotice(languageText(LanguageTables::macro, QStringLiteral("DialogInvalidMacroName")));
        return;
    case MacroExportFile::ImportStatus::Damaged:
    case MacroExportFile::ImportStatus::WriteFailed:
        ShowMacroNotice(languageText(LanguageTables::macro, QStringLiteral("DialogMacroFileFailed")));
        return;
    case MacroExportFile::ImportStatus::Unreadable:
    case MacroExportFile::ImportStatus::NotMacroFile:
        return;
    }
    // The repeat options stay: they show the imported mode when the macro is next selected.
    listWidgetHong->addItem(result.name);
    listWidgetHong->setCurrentRow(listWidgetHong->count() - 1);
    listWidgetKey->clear();
    for (const MacroStep &step : result.steps)
        listWidgetKey->addItem(MakeStepItem(step));
}
