// The credits window: layout, "okie" colours and its exits.
#include "WindowSet.h"
#include "tests/support/FreshProcess.h"
#include "ui/CreditsWindow.h"
#include "ui/LabelButton.h"
#include "ui/MainWindow.h"
#include "ui/WindowPlacement.h"

#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using namespace testsupport;
using ui::HoverColour;
using ui::IdleColour;
using ui::InitialGrey;
using ui::PressedColour;

namespace {

class CreditsWindowTest : public WindowSetTest {
  protected:
    // Shows the credits window modally as "install" does and runs the action
    // while it is up.
    void ShowWith(std::function<void()> action) {
        QTimer::singleShot(10, action);
        ui::ShowModalBesideMainWindow(*creditsWindow);
    }
};

} // namespace

// In a fresh process: before its first showing "okie" is in the initial grey.
TEST_F(CreditsWindowTest, LayoutAndFirstColour) {
    testsupport::InFreshProcess([&] {
        EXPECT_EQ(creditsWindow->size(), QSize(328, 108));
        EXPECT_EQ(creditsWindow->Caption(), "Notify");
        EXPECT_EQ(creditsWindow->panelPicture->geometry(), QRect(0, 0, 327, 107));
        const struct {
            platform::Label *label;
            QPoint at;
            const char *text;
            QColor colour;
        } rows[] = {{creditsWindow->titleLabel, {8, 6}, "About..", Qt::black},
                    {creditsWindow->designCreditLabel, {12, 32}, "gfx/design: vantrel", Qt::white},
                    {creditsWindow->codeCreditLabel, {12, 47}, "code: quipso / vantrel", Qt::white},
                    {creditsWindow->thanksLabel,
                     {12, 72},
                     "big thnx to quipso.. you rule man !!",
                     Qt::white},
                    {creditsWindow->okieButton, {278, 84}, "okie", InitialGrey}};
        for (const auto &row : rows) {
            SCOPED_TRACE(row.text);
            EXPECT_EQ(row.label->pos(), row.at);
            EXPECT_EQ(row.label->Text(), row.text);
            EXPECT_EQ(row.label->Colour(), row.colour);
        }
        EXPECT_EQ(creditsWindow->okieButton->size(), QSize(24, 15));
    });
}

TEST_F(CreditsWindowTest, HoverResetAndTheUncoveredStrip) {
    ShowWith([] {
        MoveOver(creditsWindow->panelPicture,
                 QPoint(1, 1)); // the pointer may rest on "okie" from an earlier test
        MoveOver(creditsWindow->okieButton);
        EXPECT_EQ(creditsWindow->okieButton->Colour(), HoverColour);
        // The strip along the right edge that the picture leaves uncovered.
        MoveOver(creditsWindow, QPoint(327, 50));
        EXPECT_EQ(creditsWindow->okieButton->Colour(), HoverColour);
        for (QWidget *surface : std::initializer_list<QWidget *>{
                 creditsWindow->panelPicture, creditsWindow->titleLabel,
                 creditsWindow->designCreditLabel, creditsWindow->codeCreditLabel,
                 creditsWindow->thanksLabel}) {
            MoveOver(creditsWindow->okieButton);
            MoveOver(surface);
            EXPECT_EQ(creditsWindow->okieButton->Colour(), IdleColour);
        }
        creditsWindow->Close();
    });
    EXPECT_FALSE(creditsWindow->isVisible());
}

TEST_F(CreditsWindowTest, OkieClosesOnAnyButtonAndStaysWhiteUntilMoved) {
    for (Qt::MouseButton button : {Qt::LeftButton, Qt::RightButton, Qt::MiddleButton}) {
        ShowWith([button] { PressOn(creditsWindow->okieButton, button); });
        EXPECT_FALSE(creditsWindow->isVisible());
        EXPECT_EQ(creditsWindow->okieButton->Colour(), PressedColour);
    }
    // The next showing still presents "okie" in white.
    ShowWith([] {
        EXPECT_EQ(creditsWindow->okieButton->Colour(), PressedColour);
        QTest::keyClick(creditsWindow, Qt::Key_Escape);
    });
    EXPECT_FALSE(creditsWindow->isVisible());
    EXPECT_EQ(creditsWindow->okieButton->Colour(), PressedColour);
}
