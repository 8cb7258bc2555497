// Includes no component header: every class below is known through the linked client alone.
#include "mkit/ui/PartTable.h"

#include <gtest/gtest.h>

#include <string>

TEST(ComponentRegistry, ListsEveryComponentClassOfTheLinkedClient) {
    // The lookup goes by text, so a class that is not registered gives null, and the failure
    // message names it.
    for (const char* name : {"UIComponent", "MoButton", "MoSwitch", "MoBar", "MoNumStepper",
                             "MoDataList", "MoListItem", "MoTextField", "MoChatTextField",
                             "Mo9Grid"})
        EXPECT_TRUE(mkit::ComponentRegistry::find(name)) << name;
    auto* stepper = mkit::ComponentRegistry::find("MoNumStepper");
    ASSERT_TRUE(stepper);
    auto* add = stepper->part("btn_add");
    // component is a callable that returns the description of the part's class. Both pointers are
    // checked before it is called, since a null one would crash the test.
    ASSERT_TRUE(add && add->component);
    EXPECT_EQ(add->component().className, "MoButton");
    EXPECT_EQ(std::string(mkit::partKindName(stepper->part("text_num")->kind)), "text field");
}
