#pragma once

class QButtonGroup;

// Unchecks every button of an exclusive group, which the group alone would not allow.
void uncheckAll(QButtonGroup *group);
