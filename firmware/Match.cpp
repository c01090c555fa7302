/*
 * Sets up the pairing dialog as a frameless window of fixed size.
 */
#include "firmware/Match.h"

Match::Match(QWidget *parent)
    : QDialog(parent)
{
    setWindowFlags(Qt::FramelessWindowHint | Qt::Dialog);
    setFixedSize(458, 242);
}

void Match::PreparePairing()
{
}
