#pragma once

#include <QListView>

// The list of an open drop-down. While its box is hidden (a page not on show, the
// window before its first frame) it lays its items out only when something asks
// where they are: a style sheet, a font or a language change would otherwise shape
// every item's text again, each time, for a list nobody sees.
class PopupListView : public QListView
{
    Q_OBJECT
public:
    explicit PopupListView(QWidget *parent = nullptr);

    void doItemsLayout() override;

private:
    bool ownerVisible() const;
};
