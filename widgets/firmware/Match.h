#pragma once

#include <QDialog>
#include <QString>
#include <cstdint>

class QTimer;

namespace Ui
{
class Match;
}

// The receiver pairing dialog. Each caller builds it on its own stack, calls
// PreparePairing() and runs it; a pairing binds the library to the receiver with
// PairStatusCallback through the image owner, so callers that show the configuration
// window bind their device again afterwards (SettingsImage::rebindAfterPairing).
class Match : public QDialog
{
    Q_OBJECT
public:
    explicit Match(QWidget *parent = nullptr);
    ~Match() override;

    // Chooses the device to pair and resets the dialog and the pairing flags before it
    // is shown.
    void PreparePairing();
    void StartPairing();
    // A pairing result (2 failed, 3 paired) on the GUI thread, as the callback hands it
    // over. A result that arrives after the pairing ended changes nothing.
    static void TakePairResult(uint8_t result);
    // A pairing started again as the button starts it, without its checks and without
    // changing the button's look. Nothing in the application calls it.
    void RestartPairing();
    // Waits while processing events. Nothing in the application calls it.
    static void WaitMs(int ms);
    // A pairing dialog is on screen.
    static bool Shown();

    bool pairingAllowed = false;
    QString devicePathCopy;
    uint8_t cid = 0;
    QString receiverPath;
    QString receiverVid;
    QString receiverPid;
    bool targetWired = false;
    // False when no device could be chosen (an empty device list).
    bool hasTarget = false;
    QString startPairText;
    QString pairingText;
    QString pairFailText;
    QString pairSuccessText;

    QTimer *usbTimer = nullptr;
    QTimer *pollTimer = nullptr;
    QTimer *textTimer = nullptr;
    int textStep = 0;

public slots:
    void WindowClosedSet();
    void on_MatchButton_clicked();
    void onPairTimeupDestroy();
    void onUSBTimeupDestroy();
    void onTextTimeupDestroy();
    void SlotStopTimer();
    void SlotButtonenable(int index);
    void SlotAllLanguage(int index);

protected:
    // Every way of closing (Escape included) ends a running pairing first.
    void done(int result) override;
    // A language change puts the form's own texts back; no translator is ever installed.
    void changeEvent(QEvent *event) override;

private:
    void SetButtonLook(const QString &picture);
    // Stops the poll and the text steps and clears pairingActive.
    static void EndPairing();
    // Gives the configuration window back when the pairing took it; only as the dialog
    // closes, not at the pairing's result: its caller binds and reads the newly paired
    // mouse then, and no worker pass may do so over the dialog still on screen.
    static void GiveBackMainPage();
    void ShowFailure();

    Ui::Match *ui;
    QString pictureDir;
    QString buttonColor;
};

// The pairing's device-event callback (library thread): passes only a pairing result
// on, to the GUI thread.
void PairStatusCallback(const uint8_t *header, int headerLength, const uint8_t *payload, int payloadLength);
