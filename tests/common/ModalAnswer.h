#pragma once

#include <QDialog>
#include <QWidget>
#include <functional>

// Answers the next modal dialog a test opens: once a modal widget is active (or a
// dialog of the given class is visible), hands it to the callback, which usually
// clicks a button. Polls on a timer so it works with exec().
void answerNextModal(
    std::function<void(QWidget *)> answer, const char *className = nullptr, int timeoutMs = 5000);

// Clicks the child button with this object name of the next modal dialog.
void clickInNextModal(const QString &buttonName, const char *className = nullptr);
