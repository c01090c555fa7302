#pragma once

// While a firmware run flashes the mouse or its receiver, or a mouse paired to the
// receiver during the run waits for its model check, nothing is asked of the bound
// device, taken from it or written to it: what its reports would ask is owed instead.
class FirmwareHold
{
public:
    bool held() const { return firmwareRun || pairingCheckOwed; }
    // A pairing reported during a run waits for its model check, and no run flashes now.
    bool checkDue() const { return pairingCheckOwed && !firmwareRun; }

    bool firmwareRun = false; // a firmware run flashes the mouse or its receiver
    // A mouse paired to the receiver during a firmware run, whose model is not checked
    // yet: it may be of another model.
    bool pairingCheckOwed = false;
};
