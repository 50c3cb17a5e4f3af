// Message boxes and pop-up menus as the user sees them.
#include <gtest/gtest.h>

#include "support.h"
#include "window/definitions/definition_format.h"
#include "window/engine/message_box.h"
#include "window/engine/popup_menu.h"

namespace cantaro::window {
namespace {

// Checks what message boxes and pop-up menus show and what they return. Both calls wait for the
// user, so each test arranges the answer first, then makes the call, and may afterwards read back
// the captions, buttons or items that were on screen.
TEST(Message, TheDefaultButtonIsTheOneNamedAndPressingItReturnsItsBit) {
  testing::PressMessageButtonLater("");
  EXPECT_EQ(Message("Delete this song?", "Confirm", QuestionIconName(), kButtonYes | kButtonNo,
                    kButtonNo),
            kButtonNo);
  testing::PressedBox box = testing::LastPressedBox();
  EXPECT_EQ(box.caption, "Confirm");
  EXPECT_EQ(box.buttons, (std::vector<std::string>{"&Yes", "&No"}));
  EXPECT_EQ(box.default_button, "&No");
}

TEST(Message, NoButtonsGiveOkAndAMissingDefaultFallsBackToTheFirst) {
  testing::PressMessageButtonLater("");
  EXPECT_EQ(Message("Done"), kButtonOk);
  EXPECT_EQ(testing::LastPressedBox().buttons, std::vector<std::string>{"OK"});
  testing::PressMessageButtonLater("");
  // Yes is not among the buttons offered, so Retry, the first of them, becomes the default.
  EXPECT_EQ(Message("Retry?", "", "", kButtonRetry | kButtonCancel, kButtonYes), kButtonRetry);
  testing::PressMessageButtonLater("Cancel");
  EXPECT_EQ(Message("Retry?", "", "", kButtonRetry | kButtonCancel), kButtonCancel);
}

TEST(Popup, GreyedItemsAndChoosingTheFirstReturnsOne) {
  testing::ChoosePopupItemLater("&Add");
  EXPECT_EQ(Popup("&Add|~&Change|~&Delete", 100, 100), 1);
  EXPECT_EQ(testing::LastPopupItems(), (std::vector<std::string>{"&Add", "~&Change", "~&Delete"}));
}

TEST(Popup, CheckMarksSeparatorsAndDismissing) {
  testing::ChoosePopupItemLater("Page Width");
  // A separator takes no number: "No Zoom" is 1 and "Page Width" is 2, although it stands third.
  // The leading minus of an unchecked item is not part of its text.
  EXPECT_EQ(Popup("-No Zoom|-|+Page Width", format::kNotGiven, format::kNotGiven), 2);
  EXPECT_EQ(testing::LastPopupItems(), (std::vector<std::string>{"No Zoom", "-", "+Page Width"}));
  testing::ChoosePopupItemLater("");
  EXPECT_EQ(Popup("One|Two", 50, 50), 0);
}

}  // namespace
}  // namespace cantaro::window
