#include "widgets/sensor/SensorLOD.h"
#include "ui_SensorLOD.h"

#include "core/devicelink/SettingsWriters.h"
#include "core/hub/Globals.h"
#include "core/hub/PostMsg.h"
#include "core/settings/ConfigIni.h"
#include "core/settings/PictureFile.h"
#include "widgets/common/ComboBoxSkin.h"
#include "widgets/common/InfoIcon.h"

#include <QSignalBlocker>

namespace
{
// Distances by their index in the panel: 1 mm, 2 mm, 0.7 mm.
struct Distance {
    const char *text;
    int code;
};
const Distance Distances[] = {
    { "1mm", 1 },
    { "2mm", 2 },
    { "0.7mm", 3 },
};
const int DistanceCount = 3;
const int Distance07 = 2;

QString distanceText(int distance)
{
    return QString::fromLatin1(Distances[distance].text);
}
} // namespace

SensorLOD::SensorLOD(QWidget *parent)
    : QFrame(parent)
    , ui(new Ui::SensorLOD)
{
    ui->setupUi(this);
    picturePath = PictureFile::skinFolder() + QStringLiteral("/Sensor/");

    const QString labelColour = ConfigTable::colorTriple(ConfigTable::SkinColor::Label);
    ui->label->setStyleSheet(QStringLiteral("QLabel{color: rgb(") + labelColour + QStringLiteral(";);}"));
    ui->label_2->setStyleSheet(QStringLiteral("QLabel{border-image: url(") + picturePath
        + QStringLiteral("Tips.png") + QStringLiteral(");}"));
    ComboBoxSkin::apply(ui->LOD, picturePath, ComboBoxSkin::Disabled::Dimmed);
}

SensorLOD::~SensorLOD()
{
    delete ui;
}

int SensorLOD::itemOf(int distance) const
{
    if (ui->LOD->count() == 3)
        return distance == Distance07 ? 0 : distance + 1;
    return distance == Distance07 ? -1 : distance;
}

void SensorLOD::AddLOD07()
{
    if (ui->LOD->count() == 2)
        ui->LOD->insertItem(0, distanceText(Distance07));
}

void SensorLOD::RemoveLOD07()
{
    if (ui->LOD->count() == 3)
        ui->LOD->removeItem(0);
}

void SensorLOD::SetEnabled(bool enabled)
{
    ui->LOD->setEnabled(enabled);
}

void SensorLOD::SetLOD(int index)
{
    // A code outside 1..3 is no distance: keep what the list shows and what it says.
    if (index < 0 || index >= DistanceCount)
        return;
    lodIndex = index;
    // Not blocked: the sensor page calls this while it fills, when the slot writes
    // nothing. A list without the distance selects no item.
    ui->LOD->setCurrentIndex(itemOf(index));
    // The device's own distance, whatever the list offers.
    emit PostMsg::Instance()->SigAddLOD(distanceText(index));
}

void SensorLOD::SetText(QString text)
{
    ui->label->setText(text);
    placeInfoIcon(ui->label_2, ui->label);
}

void SensorLOD::SetTips(QString text)
{
    ui->label_2->setToolTip(text);
}

void SensorLOD::on_LOD_currentIndexChanged(int index)
{
    if (!uiInputEnabled || sensorPageLoading)
        return;
    int distance = -1;
    for (int d = 0; d < DistanceCount; ++d) {
        if (index >= 0 && itemOf(d) == index)
            distance = d;
    }
    if (distance < 0)
        return;
    if (!SetFlashLOD(Distances[distance].code)) {
        // The confirmed distance again; a list without it shows no item, as SetLOD
        // left it. Before the first confirmed distance the selection stays.
        if (lodIndex >= 0) {
            const QSignalBlocker blocker(ui->LOD);
            ui->LOD->setCurrentIndex(itemOf(lodIndex));
        }
        return;
    }
    lodIndex = distance;
    emit PostMsg::Instance()->SigAddLOD(distanceText(distance));
}
