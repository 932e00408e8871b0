// The label button on its own: which surfaces reset it (each kind of element,
// and only in its own window), and the order of a press.
#include "WindowSet.h"
#include "platform/system/SystemServices.h"
#include "ui/LabelButton.h"

#include <QCoreApplication>
#include <QLineEdit>
#include <QListWidget>
#include <gtest/gtest.h>
#include <memory>

using namespace testsupport;
using ui::LabelButton;
using ui::PressedColour;

namespace {

QPixmap Filled(int width, int height) {
    QPixmap pixmap(width, height);
    pixmap.fill(Qt::darkGray);
    return pixmap;
}

// A borderless window with one element of each kind as a reset surface, a
// caption that is not one, and two label buttons, one on a plate.
struct Room {
    explicit Room(QPoint at) {
        window.SetClientSize(300, 120);
        picture = new platform::Picture(&window, 0, 0, Filled(60, 30));
        caption = ui::MakeCaption(&window, 70, 5, "resets", Qt::white);
        plainCaption = ui::MakeCaption(&window, 150, 5, "changes nothing", Qt::white);
        edit = new QLineEdit(&window);
        edit->setGeometry(10, 40, 80, 20);
        list = new QListWidget(&window);
        list->setGeometry(100, 40, 80, 40);
        first = new LabelButton(&window, {31, 97, 14, 15}, "ok", [this] { ++firstActions; });
        first->StandOnPlate({3, 94});
        second = new LabelButton(&window, {200, 97, 38, 15}, "cancel", {});
        ui::ResetLabelButtonsOn({&window, picture, caption, edit, list});
        window.move(at);
        window.Show();
    }
    ~Room() { window.hide(); }

    platform::Window window;
    platform::Picture *picture;
    platform::Label *caption;
    platform::Label *plainCaption;
    QLineEdit *edit;
    QListWidget *list;
    LabelButton *first;
    LabelButton *second;
    int firstActions = 0;
};

class LabelButtonTest : public WindowSetTest {
  protected:
    std::unique_ptr<Room> room = std::make_unique<Room>(QPoint(0, 0));
    std::unique_ptr<Room> otherRoom = std::make_unique<Room>(QPoint(400, 0));
};

} // namespace

TEST_F(LabelButtonTest, ResetSurfacesOfEachKindResetOnlyTheirOwnWindow) {
    ExpectResetsOn(
        {
            {"window's own surface", &room->window, {250, 60}, true},
            {"picture", room->picture, {-1, -1}, true},
            {"caption", room->caption, {-1, -1}, true},
            {"edit", room->edit, {-1, -1}, true},
            {"list viewport", room->list->viewport(), {-1, -1}, true},
            {"plate", room->first->Plate(), {4, 4}, true},
            {"caption without a handler", room->plainCaption, {-1, -1}, false},
            {"the other window's picture", otherRoom->picture, {-1, -1}, false},
            {"the other window's own surface", &otherRoom->window, {250, 60}, false},
        },
        {room->first, room->second});
}

// The plate lies under its button: the button, not the plate, gets the pointer.
TEST_F(LabelButtonTest, PlateLiesUnderItsButton) {
    EXPECT_EQ(room->first->Plate()->geometry(), QRect(3, 94, 69, 22));
    MoveOver(room->picture); // the pointer may rest on the button already
    MoveOver(room->first);
    EXPECT_EQ(room->first->Colour(), ui::HoverColour);
    EXPECT_EQ(room->window.childAt(room->first->geometry().center()), room->first);
    EXPECT_EQ(room->second->Plate(), nullptr);
}

// The step before the press comes first; the pressed colour is painted before
// the pause starts, and the action runs only once the pause is over.
TEST_F(LabelButtonTest, PressRunsStepColourPaintPauseThenAction) {
    int ticks = 0;
    QColor colourAtStep, colourAtFirstTick;
    int ticksAtStep = -1, paintsAtFirstTick = -1, ticksAtAction = -1, actions = 0;
    auto *button = new LabelButton(&room->window, {120, 97, 30, 15}, "go", [&] {
        ticksAtAction = ticks;
        ++actions;
    });
    button->show();
    for (bool goOn : {true, false}) {
        SCOPED_TRACE(goOn);
        MoveOver(room->picture);
        MoveOver(button);
        QCoreApplication::processEvents();
        const int paintsBefore = button->PaintCount();
        ticks = 0;
        actions = 0;
        platform::SetTickSource([&] {
            if (ticks == 0) {
                colourAtFirstTick = button->Colour();
                paintsAtFirstTick = button->PaintCount();
            }
            return static_cast<std::uint32_t>(ticks++);
        });
        button->BeforePress([&, goOn] {
            colourAtStep = button->Colour();
            ticksAtStep = ticks;
            return goOn;
        });
        PressOn(button, Qt::RightButton);
        EXPECT_EQ(colourAtStep, ui::HoverColour);
        EXPECT_EQ(ticksAtStep, 0);
        if (!goOn) {
            EXPECT_EQ(ticks, 0);
            EXPECT_EQ(button->Colour(), ui::HoverColour);
            EXPECT_EQ(actions, 0);
            continue;
        }
        EXPECT_EQ(colourAtFirstTick, PressedColour);
        EXPECT_GT(paintsAtFirstTick, paintsBefore);
        EXPECT_EQ(actions, 1);
        EXPECT_GE(ticksAtAction, 101); // the start, then readings until start + 100
        EXPECT_EQ(button->Colour(), PressedColour);
    }
}
