#pragma once

// Qt's own dialogs (the colour dialog, the file dialogs) speak the chosen language: the
// translations Qt ships for Simplified (1) and Traditional Chinese (2) are installed in
// the application, and removed again for English (0) or any other index. Installing
// sends Qt's language-change event, so open dialogs change with it. A system without
// the translation files keeps Qt's English.
void UseQtTranslations(int languageIndex);
