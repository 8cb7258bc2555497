/*
 * Drives a Context through its injector, command map, mediator map and module channel, and reads
 * much of the outcome from one shared journal. Commands and mediators are made by the framework,
 * not by the tests, so they write strings there as they run. An event dispatched on the context
 * runs the commands mapped to it; these can take the Model from the injector, and through it the
 * Counter that outlives them.
 */
#include "engine/app/Context.h"
#include "engine/display/Sprite.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace engine;
using namespace engine::app;

namespace {

std::vector<std::string> journal;

struct Counter {
    int value = 0;
};
// The injector calls inject() when it makes a Model, so a Counter must be reachable from that
// injector by then.
struct Model {
    std::shared_ptr<Counter> counter;
    void inject(Injector& in) { counter = in.get<Counter>(); }
};
struct PayloadEvent : Event {
    PayloadEvent(std::string type, std::string p) : Event(std::move(type)), payload(std::move(p)) {}
    std::string payload;
};

struct FirstCommand : Command {
    std::shared_ptr<Model> model;
    void inject(Injector& in) { model = in.get<Model>(); }
    void execute() override {
        // The count lives in the shared Model, not in the command, so two events give 1 and then
        // 2.
        ++model->counter->value;
        journal.push_back("first:" + eventAs<PayloadEvent>().payload + ":" +
                          std::to_string(model->counter->value));
    }
};
struct SecondCommand : Command {
    void execute() override { journal.push_back("second:" + event().type()); }
};

struct Panel : Sprite {};
struct OtherPanel : Sprite {};
struct PanelMediator : Mediator {
    std::shared_ptr<Model> model;
    void inject(Injector& in) { model = in.get<Model>(); }
    void onRegister() override {
        journal.push_back("register");
        // onRemove() takes neither of these listeners off; the framework does so when the mediator
        // is removed.
        addContextListener("ping", Callback<Event&>([](Event&) { journal.push_back("ping"); }));
        addViewListener("click", Callback<Event&>([](Event&) { journal.push_back("click"); }));
    }
    void onRemove() override { journal.push_back("remove"); }
};

struct Fixture : ::testing::Test {
    // The journal is a global and outlives each fixture object, so entries of an earlier test
    // would otherwise show up in the next comparison.
    void SetUp() override { journal.clear(); }
};

} // namespace

TEST_F(Fixture, CommandsRunInTheOrderMappedEachMadeForItsEventWithWhatItNeeds) {
    auto root = make<Sprite>();
    auto ctx = Context::create<Context>(root, nullptr, false);
    ctx->injector()->mapValue(std::make_shared<Counter>());
    ctx->injector()->mapSingleton<Model>();
    ctx->commandMap()->mapEvent<SecondCommand>("go");
    ctx->commandMap()->mapEvent<FirstCommand, PayloadEvent>("go");
    ctx->commandMap()->mapEvent<SecondCommand>("go"); // again: still one entry
    PayloadEvent a("go", "a"), b("go", "b");
    ctx->dispatchEvent(a);
    ctx->dispatchEvent(b);
    // The type string matches but the class does not: only SecondCommand runs, which gives the
    // fifth entry.
    Event plain("go"); // FirstCommand only takes PayloadEvents
    ctx->dispatchEvent(plain);
    EXPECT_EQ(journal, (std::vector<std::string>{"second:go", "first:a:1", "second:go", "first:b:2",
                                                 "second:go"}));
    EXPECT_EQ(ctx->injector()->get<Model>()->counter->value, 2);
}

TEST_F(Fixture, StartupCompleteRunsTheCommandsMappedToIt) {
    struct StartContext : Context {
        using Context::Context;
        void startup() override {
            // Mapped before Context::startup(), which announces the completion; mapped afterwards,
            // the command would miss it.
            commandMap()->mapEvent<SecondCommand>(STARTUP_COMPLETE);
            journal.push_back("mapped");
            Context::startup();
        }
    };
    // create() calls the override once the object is built, since a virtual call from Context's
    // constructor could not reach StartContext.
    auto ctx = Context::create<StartContext>(make<Sprite>());
    EXPECT_EQ(journal, (std::vector<std::string>{"mapped", "second:startupComplete"}));
}

TEST_F(Fixture, AMediatorLivesWhileItsViewIsUnderTheRootAndTakesItsListenersAlong) {
    auto root = make<Sprite>();
    auto holder = make<Sprite>();
    root->addChild(holder);
    auto early = make<Panel>();
    holder->addChild(early); // there before the mapping
    auto ctx = Context::create<Context>(root);
    ctx->injector()->mapValue(std::make_shared<Counter>());
    ctx->injector()->mapSingleton<Model>();
    ctx->mediatorMap()->mapView<Panel, PanelMediator>();
    // mapView() also has to pick up views already under the root, as no new addition will announce
    // them.
    EXPECT_TRUE(ctx->mediatorMap()->hasMediatorForView(early.get()));

    auto panel = make<Panel>();
    auto other = make<OtherPanel>();
    holder->addChild(other);
    holder->addChild(panel);
    auto m =
        std::dynamic_pointer_cast<PanelMediator>(ctx->mediatorMap()->retrieveMediator(panel.get()));
    ASSERT_TRUE(m);
    EXPECT_EQ(m->viewComponent(), panel);
    EXPECT_EQ(m->model, ctx->injector()->get<Model>()); // the shared one
    EXPECT_FALSE(ctx->mediatorMap()->hasMediatorForView(other.get()));

    // Drops the two "register" entries. What follows writes "remove" for `early`, "ping" from the
    // remaining mediator and "remove" for `panel`; the second ping and the click find no listener.
    journal.clear();
    holder->removeChild(early);
    Event ping("ping");
    ctx->dispatchEvent(ping); // only the mediator of `panel` still listens
    holder->removeChild(panel);
    ctx->dispatchEvent(ping);
    Event click("click");
    panel->dispatchEvent(click);
    EXPECT_EQ(journal, (std::vector<std::string>{"remove", "ping", "remove"}));
    EXPECT_FALSE(panel->hasEventListener("click"));
    // `m` still keeps the mediator alive here, so its listeners went with the removal and not with
    // its destruction.
    EXPECT_FALSE(ctx->eventDispatcher()->hasEventListener("ping"));
    EXPECT_EQ(ctx->mediatorMap()->size(), 0u);
}

TEST_F(Fixture, TheModuleChannelReachesEveryModuleButEachBusStaysItsOwn) {
    auto shellView = make<Sprite>();
    auto shell = Context::create<Context>(shellView);
    auto a = Context::create<Context>(shellView, shell->injector());
    auto b = Context::create<Context>(shellView, shell->injector());
    EXPECT_EQ(a->moduleChannel(), b->moduleChannel());
    int onA = 0, onB = 0, busB = 0;
    a->moduleChannel()->addEventListener("remoteCall", Callback<Event&>([&](Event&) { ++onA; }));
    b->moduleChannel()->addEventListener("remoteCall", Callback<Event&>([&](Event&) { ++onB; }));
    b->eventDispatcher()->addEventListener("remoteCall", Callback<Event&>([&](Event&) { ++busB; }));
    Event call("remoteCall");
    a->dispatchToModules(call);
    a->dispatchEvent(call); // a's own bus does not reach b
    EXPECT_EQ(onA, 1);
    EXPECT_EQ(onB, 1);
    EXPECT_EQ(busB, 0);
}

TEST_F(Fixture, SharedValuesAreOneInstanceClassesAreNewAndParentsAreSeen) {
    struct Peer;
    // Left and Peer need each other: while Left is being injected, Peer asks for Left and has to
    // get that same unfinished object. Peer's weak pointer keeps the two from owning each other
    // forever.
    struct Left {
        std::shared_ptr<Peer> peer;
        void inject(Injector& in) { peer = in.get<Peer>(); }
    };
    struct Peer {
        std::weak_ptr<Left> left;
        void inject(Injector& in) { left = in.get<Left>(); }
    };
    auto parent = std::make_shared<Injector>();
    parent->mapValue(std::make_shared<Counter>());
    auto child = parent->createChild();
    child->mapSingleton<Left>();
    child->mapSingleton<Peer>();
    child->mapClass<Model>();
    auto left = child->get<Left>();
    EXPECT_EQ(left, child->get<Left>());
    EXPECT_EQ(left->peer->left.lock(), left); // each received the other
    auto m1 = child->get<Model>(), m2 = child->get<Model>();
    EXPECT_NE(m1, m2);
    EXPECT_EQ(m1->counter, parent->get<Counter>());
    // Lookups go from child to parent only, and a missing mapping throws instead of giving null.
    EXPECT_FALSE(parent->has<Model>());
    EXPECT_THROW(parent->get<Model>(), InjectionError);
}
