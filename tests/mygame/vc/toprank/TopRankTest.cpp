// The top rank against the real server: the loading clip until the ranking arrives, then its
// first page in the server's order, slots without an entry hidden.
#include "mygame/vc/toprank/view/RankItem.h"
#include "mygame/vc/toprank/view/TopRankView.h"
#include "tests/mygame/vc/PopupWorld.h"

using namespace screentest;
using mygame::TopRankView;

namespace {

struct TopRank : ScreenWorld {
    std::vector<std::string> rows(const TopRankView& view) {
        std::vector<std::string> out;
        for (const auto& item : view.ui->list_rank->itemArray()) {
            auto r = std::dynamic_pointer_cast<mygame::RankItem>(item);
            if (r && r->visible())
                out.push_back(r->text_rank->text() + " " + r->text_name->text() + " " +
                              r->text_level->text());
        }
        return out;
    }
    void signUp(const std::string& name) {
        servertest::Client c(srv.port());
        c.signUp(name, srv.prefix());
    }
};

} // namespace

TEST_F(TopRank, TheFirstPageInTheServersOrderAfterTheLoadingClip) {
    signUp("alpha");
    signUp("beta");
    logIn("gamma");
    auto view = engine::make<TopRankView>();
    common::PopCenter::POP(view);
    // Waiting: the clip, no slot.
    ASSERT_EQ(view->ui->list_rank->pageSize(), 8);
    EXPECT_TRUE(rows(*view).empty());
    EXPECT_DOUBLE_EQ(view->ui->mc_loading->alpha(), 1);
    settle(); // the ranking arrived, and one frame of the clip's fade ran
    // Faded out over 0.4 s from the ranking's arrival: still there at 1/3 s, gone at 0.43 s.
    h.advance(300);
    EXPECT_GT(view->ui->mc_loading->alpha(), 0);
    h.advance(100);
    EXPECT_DOUBLE_EQ(view->ui->mc_loading->alpha(), 0);
    EXPECT_EQ(rows(*view),
              (std::vector<std::string>{"1 alpha LV:1", "2 beta LV:1", "3 gamma LV:1"}));
    click(view->ui->btn_yes);
    h.advance(400);
    EXPECT_TRUE(view->gone());

    // More players than slots: only the first page. A panel closed before the reply leaves only
    // the model's cache changed.
    for (int i = 0; i < 8; ++i)
        signUp("p" + std::to_string(i));
    view = open<TopRankView>();
    common::PopCenter::getInstance()->closeAll(true);
    settle();
    EXPECT_EQ(users->topRankCache().size(), 11u);
    view = open<TopRankView>();
    settle();
    auto shown = rows(*view);
    ASSERT_EQ(shown.size(), 8u);
    EXPECT_EQ(shown.front(), "1 alpha LV:1");
    EXPECT_EQ(shown.back(), "8 p4 LV:1");
}
