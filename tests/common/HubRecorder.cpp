/*
 * Connects to signals of the PostMsg singleton and turns each emission into one line of text in
 * log. The argText overloads choose the text by argument type; the one for images also stores the
 * bytes, so images fills in step with log.
 */
#include "HubRecorder.h"

#include "core/hub/PostMsg.h"

template <typename Signal> void HubRecorder::record(Signal signal, const char *name)
{
    const QString signalName = QString::fromLatin1(name);
    // The recorder is the connection's context object, so the connection ends when it is
    // destroyed.
    connect(PostMsg::Instance(), signal, this, [this, signalName](const auto &...args) {
        // Braces evaluate the arguments left to right, so images in one signal are stored in
        // argument order.
        const QStringList texts { argText(args)... };
        log << signalName + QLatin1Char('(') + texts.join(QLatin1Char(',')) + QLatin1Char(')');
    });
}

QString HubRecorder::argText(const FlashDataMap &image)
{
    // This constructor copies the bytes, so the record outlives the referenced image.
    images << QByteArray(reinterpret_cast<const char *>(&image), sizeof image);
    return QStringLiteral("image");
}

HubRecorder::HubRecorder()
{
    record(&PostMsg::SigChangeMainDialog, "SigChangeMainDialog");
    record(&PostMsg::SigChangeSize, "SigChangeSize");
    record(&PostMsg::SigMouseOffLineo, "SigMouseOffLineo");
    record(&PostMsg::SigSecondPageChange, "SigSecondPageChange");
    record(&PostMsg::SigAddMacroButton, "SigAddMacroButton");
    record(&PostMsg::SigUpDataLightUIA, "SigUpDataLightUIA");
    record(&PostMsg::SigUpDataSensorUIB, "SigUpDataSensorUIB");
    record(&PostMsg::SigUpDataButtonUIC, "SigUpDataButtonUIC");
    record(&PostMsg::SigFormB, "SigFormB");
    record(&PostMsg::SigSetMacroPage, "SigSetMacroPage");
    record(&PostMsg::SigStartRecord, "SigStartRecord");
    record(&PostMsg::SigSetver, "SigSetver");
    record(&PostMsg::SigtVis, "SigtVis");
}

// Call this once per recorder: a second call connects again and logs each emission twice.
void HubRecorder::recordPanelAnnouncements()
{
    record(&PostMsg::SigAddReport, "SigAddReport");
    record(&PostMsg::SigHideModel, "SigHideModel");
    record(&PostMsg::SigAddLOD, "SigAddLOD");
    record(&PostMsg::SigAddSensor, "SigAddSensor");
    record(&PostMsg::Sig20KOpen, "Sig20KOpen");
}

QStringList HubRecorder::only(const QStringList &names) const
{
    QStringList kept;
    for (const QString &entry : log) {
        for (const QString &name : names) {
            // The bracket makes the whole name count: "SigAdd" does not match "SigAddLOD(1)".
            if (entry.startsWith(name + QLatin1Char('('))) {
                kept << entry;
                break;
            }
        }
    }
    return kept;
}
