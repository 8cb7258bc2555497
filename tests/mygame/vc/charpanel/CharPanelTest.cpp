// The character panel against the real server: placing free points within the steppers' limits,
// saving them, levelling up with and without the experience, and the self-description.
#include "common/view/tip/TextTip.h"
#include "mygame/vc/charpanel/CharPanelView.h"
#include "tests/mygame/vc/PopupWorld.h"

using namespace screentest;
using mygame::CharPanelView;

namespace {

struct CharPanel : ScreenWorld {
    std::shared_ptr<CharPanelView> view;
    mygame::CharPanelUI& ui() { return *view->ui; }

    void openPanel() {
        view = open<CharPanelView>();
        h.frames(1);
    }
    void add(const std::shared_ptr<mkit::MoNumStepper>& s, int times) {
        for (int i = 0; i < times; ++i)
            click(s->btn_add);
        h.frames(1);
    }
    std::vector<int> maxima() {
        std::vector<int> m;
        for (const auto& s : ui().steppers())
            m.push_back(s->maxNum());
        return m;
    }
    // Dismisses the topmost message panel with its OK button.
    void dismiss() {
        auto yes = popped<mygame::YesView>();
        ASSERT_FALSE(yes.empty());
        h.advance(400); // its fade-in
        click(yes.back()->ui->btn_yes);
        h.advance(400);
    }
};

} // namespace

TEST_F(CharPanel, FreePointsArePlacedWithinTheLimitsAndSaved) {
    logIn("hero");
    auto me = users->me();
    ASSERT_EQ(me->point, 4);
    int ad = me->ad, ap = me->ap;
    openPanel();
    EXPECT_EQ(ui().text_name->text(), "hero");
    EXPECT_EQ(ui().text_level->text(), "1");
    EXPECT_EQ(ui().text_point->text(), "4");
    EXPECT_EQ(ui().text_ad->text(), std::to_string(ad));
    EXPECT_EQ(ui().text_hp->text(), std::to_string(me->hp()));
    EXPECT_EQ(ui().btn_addPoint->text_text->text(), "保存");
    EXPECT_EQ(maxima(), (std::vector<int>{4, 4, 4, 4}));
    // The hints of the icons and of "保存".
    auto tip = mkit::SPP::get<common::TextTip>();
    for (auto [target, text] : {std::pair{ui().img_def, "影响防御和生命值"},
                                std::pair{ui().img_hp, "生命值,受防御和少量敏捷影响"},
                                std::pair<std::shared_ptr<engine::DisplayObject>, const char*>{
                                    ui().btn_addPoint, "保存当前的加点"}}) {
        h.hoverObject(target);
        h.frames(1);
        EXPECT_TRUE(tip->stage());
        EXPECT_EQ(tip->textField()->text(), text);
    }
    h.mouseMove(1, 1);
    h.frames(1);

    // Three on ad: ad may take 4, every other one the 1 left; ap stops at 1.
    add(ui().stepper_ad, 3);
    EXPECT_EQ(ui().stepper_ad->value(), 3);
    EXPECT_EQ(maxima(), (std::vector<int>{4, 1, 1, 1}));
    EXPECT_EQ(ui().text_point->text(), "1");
    add(ui().stepper_ap, 2);
    EXPECT_EQ(ui().stepper_ap->value(), 1);
    EXPECT_EQ(ui().text_point->text(), "0");
    EXPECT_EQ(maxima(), (std::vector<int>{3, 1, 0, 0}));

    click(ui().btn_addPoint);
    settle();
    h.frames(1);
    EXPECT_EQ(users->me()->point, 0);
    EXPECT_GT(users->me()->ad, ad);
    EXPECT_GT(users->me()->ap, ap);
    EXPECT_EQ(ui().text_ad->text(), std::to_string(users->me()->ad));
    EXPECT_EQ(ui().stepper_ad->value(), 0);
    EXPECT_EQ(ui().stepper_ap->value(), 0);
    EXPECT_EQ(ui().text_point->text(), "0");
    EXPECT_EQ(maxima(), (std::vector<int>{0, 0, 0, 0}));

    // Nothing placed: refused here, nothing sent.
    add(ui().stepper_dex, 1);
    EXPECT_EQ(ui().stepper_dex->value(), 0);
    click(ui().btn_addPoint);
    EXPECT_FALSE(mynet::HttpRemoteCenter::getInstance()->busy());
    EXPECT_EQ(topMessage(), "还没有添加点数。");
    dismiss();

    // The self-description goes as typed, also empty.
    for (std::string info : {"新的<b>描述</b> & more", ""}) {
        ui().text_info->setText(info);
        click(ui().btn_saveInfo);
        settle();
        EXPECT_EQ(users->me()->info, info);
        EXPECT_EQ(topMessage(), "更新完毕!");
        dismiss();
    }
    click(ui().btn_close);
    h.advance(400);
    EXPECT_TRUE(view->gone());
}

TEST_F(CharPanel, LevelUpNeedsTheExperience) {
    logIn("hero");
    openPanel();
    EXPECT_TRUE(ui().btn_levelUp->filters().empty());
    click(ui().btn_levelUp);
    EXPECT_FALSE(mynet::HttpRemoteCenter::getInstance()->busy());
    EXPECT_EQ(topMessage(), "经验值不足。");
    EXPECT_EQ(users->me()->level, 1);
    dismiss();
    click(ui().btn_close);
    h.advance(400);

    // With the experience (written on the server, seen at the next log-in) the button glows at
    // once, and the level-up shows the new level and its points.
    srv.setUser(users->me()->user_id, "exp", 60);
    users->login("hero", "secret");
    settle();
    ASSERT_EQ(users->me()->exp, 60);
    openPanel();
    EXPECT_FALSE(ui().btn_levelUp->filters().empty());
    click(ui().btn_levelUp);
    settle();
    h.frames(1);
    EXPECT_EQ(users->me()->level, 2);
    EXPECT_EQ(ui().text_level->text(), "2");
    EXPECT_EQ(ui().text_point->text(), std::to_string(users->me()->point));
    EXPECT_EQ(maxima()[0], users->me()->point);
    EXPECT_TRUE(ui().btn_levelUp->filters().empty()); // 60 - 50 left, 120 needed
}
