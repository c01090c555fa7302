#pragma once

#include "core/hub/PostMsg.h"

class QWidget;

// The language the user chose in one of the two language lists: stored for the next
// start, the window switched to it and the other list told (`otherList`). A choice the
// settings file does not take still holds for this run, and a notice over `over`,
// shifted by (dx, dy), says so in the new language: the next start shows the language
// stored before.
void chooseLanguage(int index, void (PostMsg::*otherList)(int), QWidget *over, int dx = 0, int dy = 0);
