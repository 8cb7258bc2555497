/*
 * Builds a sample panel from a skin written as text in the code and wires its controls together.
 * registerSkin() has to come before the panel asks for its symbol, so initialize() calls it first,
 * then creates the UI, gives it the skin, mounts it and attaches the listeners. The stepper drives
 * the bar, the arrow buttons move the list, and two buttons shake or close the panel. The shake
 * button's tip is registered with a shared driver, so both ways of leaving, showOut() and
 * dispose(), take it back first.
 */
#include "DemoPanel.h"

#include "common/center/SoundCenter.h"
#include "common/effect/effects/ShakeEffect.h"
#include "common/view/FF.h"
#include "common/view/tip/TextTip.h"
#include "common/view/tip/TipDriver.h"
#include "engine/display/Stage.h"
#include "engine/media/Sound.h"
#include "engine/skin/SkinLibrary.h"
#include "mkit/utils/core/SingletonPool.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace demo {
namespace {

// A button plate with the five state frames (normal, hover, down, selected, disabled).
#define DEMO_PLATE(name, w, h)                                                                     \
    "<clip name=\"" name "\">"                                                                     \
    "<frame><rect x=\"0\" y=\"0\" width=\"" #w "\" height=\"" #h                                   \
    "\" radius=\"5\" fill=\"#2f5f8f\" stroke=\"#9cc3e6\"/></frame>"                                \
    "<frame><rect x=\"0\" y=\"0\" width=\"" #w "\" height=\"" #h                                   \
    "\" radius=\"5\" fill=\"#3f7fbf\" stroke=\"#cfe6ff\"/></frame>"                                \
    "<frame><rect x=\"0\" y=\"0\" width=\"" #w "\" height=\"" #h                                   \
    "\" radius=\"5\" fill=\"#1f3f5f\" stroke=\"#9cc3e6\"/></frame>"                                \
    "<frame><rect x=\"0\" y=\"0\" width=\"" #w "\" height=\"" #h                                   \
    "\" radius=\"5\" fill=\"#c08a20\" stroke=\"#ffe08a\"/></frame>"                                \
    "<frame><rect x=\"0\" y=\"0\" width=\"" #w "\" height=\"" #h                                   \
    "\" radius=\"5\" fill=\"#666666\" stroke=\"#999999\"/></frame></clip>"

// The macro turns its sizes into text, so DEMO_PLATE("skin.demo.Plate", 84, 28) writes width="84"
// in five frames. Instance names such as bar_hp or btn_shake appear again as members in the
// describeParts() methods, so a renamed part has to be renamed in both places. Symbols refer to
// each other by name as well: the panel uses skin.demo.List, which uses skin.demo.Item four times.
const char* const kSkin = "<skin name=\"demoui\">" DEMO_PLATE("skin.demo.Plate", 84, 28)
    DEMO_PLATE("skin.demo.Small", 24, 24)
        R"(
  <clip name="skin.demo.Button"><frame>
    <instance symbol="skin.demo.Plate" name="mc_bg"/>
    <text name="text_text" x="2" y="5" width="80" height="18" size="12" color="#ffffff" align="center">按钮</text>
  </frame></clip>
  <clip name="skin.demo.SmallButton"><frame>
    <instance symbol="skin.demo.Small" name="mc_bg"/>
    <text name="text_text" x="0" y="3" width="24" height="18" size="12" color="#ffffff" align="center">+</text>
  </frame></clip>
  <clip name="skin.demo.BarFill"><frame><rect x="0" y="0" width="220" height="14" radius="3" fill="#3cb44b"/></frame></clip>
  <clip name="skin.demo.BarBuf"><frame><rect x="0" y="0" width="220" height="14" radius="3" fill="#e6194b"/></frame></clip>
  <clip name="skin.demo.Bar"><frame>
    <rect x="-2" y="-2" width="224" height="18" radius="4" fill="#1a1a1a"/>
    <instance symbol="skin.demo.BarBuf" name="img_bufbar"/>
    <instance symbol="skin.demo.BarFill" name="img_bar"/>
    <text name="text_info" x="0" y="-1" width="220" height="16" size="11" color="#ffffff" align="center"/>
  </frame></clip>
  <clip name="skin.demo.Stepper"><frame>
    <instance symbol="skin.demo.SmallButton" name="btn_sub" x="0" y="0"/>
    <rect x="28" y="0" width="48" height="24" fill="#ffffff" stroke="#2f5f8f"/>
    <text name="text_num" x="30" y="3" width="44" height="18" size="12" input="true" align="center">0</text>
    <instance symbol="skin.demo.SmallButton" name="btn_add" x="80" y="0"/>
  </frame></clip>
  <clip name="skin.demo.Item"><frame>
    <rect x="0" y="0" width="190" height="24" radius="3" fill="#e9eef5"/>
    <instance symbol="skin.demo.SmallButton" name="btn_select" x="0" y="0"/>
    <text name="text_label" x="30" y="3" width="156" height="18" size="12" color="#10263d"/>
  </frame></clip>
  <clip name="skin.demo.List"><frame>
    <instance symbol="skin.demo.Item" name="item_1" x="0" y="0"/>
    <instance symbol="skin.demo.Item" name="item_2" x="0" y="28"/>
    <instance symbol="skin.demo.Item" name="item_3" x="0" y="56"/>
    <instance symbol="skin.demo.Item" name="item_4" x="0" y="84"/>
  </frame></clip>
  <clip name="skin.demo.Box"><frame><rect x="0" y="0" width="112" height="112" fill="#10263d"/></frame></clip>
  <clip name="skin.TipBackground" grid="10,10,20,20"><frame>
    <rect x="0" y="0" width="40" height="40" radius="7" fill="#10263d" fillAlpha="0.92"/>
    <rect x="2" y="2" width="36" height="36" radius="5" fill="#1d3c5c" fillAlpha="0.95"/>
  </frame></clip>
  <clip name="skin.TextTipUI"><frame>
    <text name="text_text" x="0" y="0" width="220" height="20" size="13" color="#ffffff" multiline="true" html="true">提示</text>
  </frame></clip>
  <clip name="skin.demo.Panel"><frame>
    <rect x="0" y="0" width="480" height="300" radius="12" fill="#f4f0e6" fillAlpha="0.97" stroke="#10263d" strokeWidth="2"/>
    <rect x="0" y="0" width="480" height="36" radius="12" fill="#10263d"/>
    <text name="text_title" x="16" y="8" width="448" height="22" size="15" bold="true" color="#ffffff">面板</text>
    <text name="text_value" x="16" y="50" width="120" height="18" size="12" color="#10263d">生命</text>
    <instance symbol="skin.demo.Bar" name="bar_hp" x="16" y="76"/>
    <instance symbol="skin.demo.Stepper" name="stepper_hp" x="16" y="104"/>
    <instance symbol="skin.demo.List" name="list_items" x="16" y="140"/>
    <instance symbol="skin.demo.SmallButton" name="btn_prev" x="160" y="256"/>
    <instance symbol="skin.demo.SmallButton" name="btn_next" x="182" y="256"/>
    <instance symbol="skin.demo.Box" name="container_pic" x="300" y="56"/>
    <instance symbol="skin.demo.Button" name="btn_shake" x="276" y="210"/>
    <instance symbol="skin.demo.Button" name="btn_close" x="370" y="210"/>
  </frame></clip>
</skin>)";
#undef DEMO_PLATE

} // namespace

void DemoListItem::describeParts(mkit::PartTable& t) {
    MoListItem::describeParts(t);
    MKIT_PART(t, DemoListItem, text_label);
}

void DemoListItem::onSkinComplete() {
    MoListItem::onSkinComplete();
    // The small button's skin carries a "+", which makes no sense on a list line, so it is
    // blanked.
    if (btn_select)
        btn_select->setText("");
    // Listens on the whole line, so a click on the label selects it as well as one on the button.
    // Capturing `this` works because the listener is attached to this same object.
    addEventListener(engine::MouseEvent::CLICK, [this](engine::Event&) { sendSelect(); });
}

// A slot without a value shows an empty label, so no text of an earlier entry stays behind.
void DemoListItem::onData(const mkit::AnyValue& value) {
    if (text_label)
        text_label->setText(value.hasValue() ? value.toText() : "");
}

void DemoListItem::reset() {
    if (text_label)
        text_label->setText("");
}

void DemoPanelUI::describeParts(mkit::PartTable& t) {
    UIComponent::describeParts(t);
    // The same symbol that DemoPanel::initialize() fetches for the skin.
    t.symbols({SYMBOL});
    MKIT_PART(t, DemoPanelUI, text_title);
    MKIT_PART(t, DemoPanelUI, text_value);
    MKIT_PART(t, DemoPanelUI, bar_hp);
    MKIT_PART(t, DemoPanelUI, stepper_hp);
    MKIT_PART(t, DemoPanelUI, list_items);
    MKIT_PART(t, DemoPanelUI, container_pic);
    MKIT_PART(t, DemoPanelUI, btn_shake);
    MKIT_PART(t, DemoPanelUI, btn_close);
    MKIT_PART(t, DemoPanelUI, btn_prev);
    MKIT_PART(t, DemoPanelUI, btn_next);
}

DemoPanelUI::DemoPanelUI() {
    // The list's slots are the demo's own lines: set before the skin arrives.
    list_items = engine::make<mkit::MoDataList>();
    list_items->setItemClass<DemoListItem>();
}

void DemoPanel::registerSkin() {
    // Shared by all panels, so the skin is parsed and added once per process. The flag is set
    // last: if parsing throws, the next call tries again. There is no lock, so calls are expected
    // from one thread.
    static bool done = false;
    if (done)
        return;
    engine::skin::ClassSpace::application().add(engine::skin::SkinLibrary::parse(kSkin, "demo"));
    done = true;
}

void DemoPanel::useButtonSound(const std::string& assetsDir) {
    auto file = std::filesystem::path(assetsDir) / "sound" / "button1.mp3";
    // The lambda owns the path and the decoded sound, and is mutable so that it can fill `cached`.
    // The file is read at the first press, not here, and later presses get the same Sound object.
    common::SoundCenter::setSoundSource(
        [file, cached = std::shared_ptr<engine::Sound>()](
            const std::string& id) mutable -> std::shared_ptr<engine::Sound> {
            // Just the button press has a sound in the demo; any other id is answered with an
            // exception, not with silence.
            if (id != mygame::FloatButton::PRESS_SOUND)
                throw std::runtime_error("demo: no sound " + id);
            if (!cached) {
                // Binary mode keeps the bytes of the mp3 unchanged on platforms that translate
                // line ends.
                std::ifstream in(file, std::ios::binary);
                std::ostringstream bytes;
                bytes << in.rdbuf();
                cached = engine::Sound::decode(bytes.str(), id);
            }
            return cached;
        });
}

DemoPanel::DemoPanel(std::string pictureUrl) : url_(std::move(pictureUrl)) {}

void DemoPanel::initialize() {
    // Has to precede the getMC() call below, which looks for a symbol that this skin defines.
    registerSkin();
    setName("demoPanel");
    ui = engine::make<DemoPanelUI>();
    ui->setSkin(common::FF::getMC(DemoPanelUI::SYMBOL));
    mountUI(ui, ui->text_title, nullptr);
    setTitle("工具箱面板");
    // The panel holds the UI and the UI's parts hold these listeners, so a strong pointer in them
    // would close a cycle and keep the panel alive for good. Each listener locks the weak one and
    // does nothing once the panel is gone. shared_from_this() needs an existing shared owner, so
    // this work cannot move to the constructor.
    std::weak_ptr<DemoPanel> weak = std::static_pointer_cast<DemoPanel>(shared_from_this());
    if (ui->bar_hp)
        ui->bar_hp->setValue(70, 100, 0, false);
    if (ui->stepper_hp) {
        ui->stepper_hp->set(0, 100, 10);
        if (ui->stepper_hp->btn_sub)
            ui->stepper_hp->btn_sub->setText("−");
        // Matches the 70 of 100 given to the bar above, so both start out equal. It is set before
        // the listener is attached, so the bar is not updated a second time.
        ui->stepper_hp->setValueSilently(70);
        // From here on the bar follows the stepper: a step of 10 up from 70 sets it to 80 of 100.
        // The bar is looked up at each change because the skin may lack it.
        ui->stepper_hp->addEventListener(engine::Event::CHANGE, [weak](engine::Event&) {
            if (auto p = weak.lock(); p && p->ui->bar_hp)
                p->ui->bar_hp->setValue(p->ui->stepper_hp->value(), 100);
        });
    }
    if (ui->list_items) {
        std::vector<mkit::AnyValue> items;
        // Eight entries for a list skin with four lines, so the two arrow buttons have something
        // to move to.
        for (const char* s : {"长剑 +3", "皮甲", "治疗药水 ×5", "地图碎片", "金币 ×120", "火把",
                              "旧钥匙", "羊皮纸"})
            items.emplace_back(std::string(s));
        ui->list_items->setDatas(std::move(items));
        auto list = ui->list_items;
        if (ui->btn_prev) {
            ui->btn_prev->setText("<");
            // Captures the list itself, as the panel is not needed to turn the page.
            ui->btn_prev->onClick([list](engine::Event& e) { list->onPrevClick(e); });
        }
        if (ui->btn_next) {
            ui->btn_next->setText(">");
            ui->btn_next->onClick([list](engine::Event& e) { list->onNextClick(e); });
        }
    }
    if (ui->container_pic)
        ui->container_pic->loadNetBitImg(url_, true, true, 4);
    if (ui->btn_shake) {
        ui->btn_shake->setText("摇一摇");
        ui->btn_shake->onClick([weak](engine::Event&) {
            if (auto p = weak.lock())
                p->shake();
        });
        // Kept in a member because dropTip() uses it as the sign that a tip may be registered. It
        // is set even when there is no driver; dropTip() then merely lets it go.
        tip_ = mkit::SPP::get<common::TextTip>();
        if (auto tips = mkit::Singleton::getInstance<common::TipDriver>())
            tips->regist(ui->btn_shake, tip_, std::string("点一下，面板会摇晃"),
                         common::TipDirectionType::UP, true);
    }
    if (ui->btn_close) {
        ui->btn_close->setText("关闭");
        ui->btn_close->onClick([weak](engine::Event&) {
            if (auto p = weak.lock())
                p->showOut();
        });
    }
}

// May run twice, for instance from showOut() and later from dispose(): the first call empties
// `tip_`, so the second leaves the driver alone. It also copes with a panel that was never
// initialized, whose `ui` is still null.
void DemoPanel::dropTip() {
    if (tip_ && ui && ui->btn_shake)
        if (auto tips = mkit::Singleton::getInstance<common::TipDriver>()) {
            // Hidden before it is removed, while the driver still has the button's entry.
            tips->hideTip(ui->btn_shake.get());
            tips->remove(ui->btn_shake);
        }
    tip_.reset();
}

void DemoPanel::showOut() {
    // Comes before the base class closes the panel, so the tip does not stay on screen without its
    // button.
    dropTip();
    MessagePanel::showOut();
}

void DemoPanel::dispose() {
    // Covers a panel that is disposed of without showOut(); it must run while `ui` and its button
    // still exist.
    dropTip();
    MessagePanel::dispose();
}

void DemoPanel::shake() {
    // The target is the panel itself, so the whole of it moves, not just the button that was
    // clicked.
    std::make_shared<common::ShakeEffect>(14, 4, 0.8)
        ->startEffect(std::static_pointer_cast<engine::DisplayObject>(shared_from_this()));
}

} // namespace demo
