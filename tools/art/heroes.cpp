// The twelve player portraits: warriors, mages and archers, each of its own look.
#include "figure.h"
#include "portraits.h"

namespace art {

namespace {

// The class picks the body: Mage gets a robe in drawLegs, Warrior gets plates in drawTorso, and
// Archer makes paintHero call drawQuiver and drawBow whatever weapon is set. Sleeves, boots, brows
// and eye colour depend on it too, so a new class needs a branch in drawLegs, drawTorso and
// drawArm.
enum class Cls { Warrior, Mage, Archer };
// Short, Long and Ponytail share the default branch in drawHead. Long gets a second piece from
// drawLongHairBack, painted before the body, and Bald draws nothing on top.
enum class Hair { Short, Spiky, Long, Ponytail, Bald };
// Headgear is painted last in drawHead, over the hair. HornHelm has a side effect in drawArm as
// well: a warrior wearing it has bare arms.
enum class Head { None, Helm, PlumeHelm, WizardHat, Hood, Cap, Circlet, HornHelm };
// The weapon decides the layer it is painted in. Staff and Spear come from drawWeaponBehind, under
// the body; Sword, Axe, Hammer, Wand and Tome come from drawWeaponFront, over it. The last three
// kinds matter only to drawBow, which treats anything but Crossbow and Longbow as a plain bow.
enum class Weapon { Sword, Axe, Spear, Hammer, Staff, Wand, Tome, Bow, Crossbow, Longbow };

// The table in addHeroJobs fills this struct by position, not by name, so the field order is part
// of its contract. A field added in the middle shifts the later values of all twelve rows.
struct Hero {
    Cls cls;
    // The hair colour matters even for a Bald head, because the brows are a darker shade of it and
    // a beard is filled with it.
    Rgb skin, hair;
    Hair hairStyle;
    Head head;
    // Main colours the clothes, wizard hat, hood and shield face. Trim colours the emblem, collar,
    // plume and shield rim. Metal is used for plates, helms, a warrior's boots, the spear tip, the
    // hammer head and the crossbow's limbs.
    Rgb main, trim, metal;
    Weapon weapon;
    bool shield;
    Rgb cape; // alpha 0: none
    // paintHero tests this flag before calling drawCape, so a cape needs both the flag and a
    // colour.
    bool hasCape;
    bool beard, female, elf;
    // It also fills the gem of a Circlet, which is why the warrior with the hammer and the elf
    // archer set it without carrying a staff.
    Rgb orb; // staff or spell colour
};

// The parts are placed by absolute y values and by offsets from cx, the middle of the 240 wide
// picture. Since cx is its own constant, a change to kW alone would leave the figure where it is.
constexpr double kW = 240, kH = 260, cx = 120;

// The cape widens from 76 pixels at the shoulders to 140 at the hem. It has to be painted before
// legs and torso, which then hide its middle and leave the sides showing.
void drawCape(cairo_t* cr, const Hero& h) {
    cairo_move_to(cr, cx - 38, 100);
    cairo_curve_to(cr, cx - 60, 150, cx - 66, 200, cx - 70, 232);
    cairo_curve_to(cr, cx - 30, 240, cx + 30, 240, cx + 70, 232);
    cairo_curve_to(cr, cx + 66, 200, cx + 60, 150, cx + 38, 100);
    cairo_close_path(cr);
    ink(cr, shade(h.cape, 0.8), 3);
}

// This is the sheet of hair behind neck and shoulders, from y 50 to 150. paintHero calls it before
// the torso, and drawHead later lays the crown over its upper end. The darker shade sets it apart
// from the hair in front.
void drawLongHairBack(cairo_t* cr, const Hero& h) {
    cairo_move_to(cr, cx - 38, 50);
    cairo_curve_to(cr, cx - 50, 100, cx - 46, 130, cx - 36, 150);
    cairo_line_to(cr, cx + 36, 150);
    cairo_curve_to(cr, cx + 46, 130, cx + 50, 100, cx + 38, 50);
    cairo_close_path(cr);
    ink(cr, shade(h.hair, 0.8), 3);
}

// The quiver is drawn upright around its own origin and then tilted by the transform, 0.45 radians
// clockwise, so its mouth leans out over the shoulder on the viewer's right. Save and restore keep
// the tilt from reaching the parts painted next.
void drawQuiver(cairo_t* cr) {
    cairo_save(cr);
    cairo_translate(cr, cx + 30, 120);
    cairo_rotate(cr, 0.45);
    for (int i = 0; i < 4; ++i) { // arrow fletchings
        // The four fletchings point down at x -10, -3, 4 and 11. Their tips reach y -44, two
        // pixels below the box's top edge at -46, so the box painted afterwards hides the tips and
        // the arrows seem to stand inside it.
        cairo_move_to(cr, -10 + i * 7, -44);
        cairo_line_to(cr, -13 + i * 7, -58);
        cairo_line_to(cr, -7 + i * 7, -58);
        cairo_close_path(cr);
        inkFlat(cr, i % 2 ? hex(0xE8E0D0) : hex(0xC84030), 1.5);
    }
    cairo_rectangle(cr, -14, -46, 28, 70);
    ink(cr, hex(0x7A4A28), 3);
    cairo_restore(cr);
}

void drawLegs(cairo_t* cr, const Hero& h) {
    // A mage needs no trousers or boots, so this branch paints everything and returns. The shoes
    // come first and the robe is laid over them, leaving their lower parts visible under the hem.
    if (h.cls == Cls::Mage) { // robe down to the feet
        ellipse(cr, cx - 16, 244, 14, 7);
        ink(cr, hex(0x4A3020), 2.5);
        ellipse(cr, cx + 16, 244, 14, 7);
        ink(cr, hex(0x4A3020), 2.5);
        cairo_move_to(cr, cx - 32, 150);
        cairo_curve_to(cr, cx - 40, 190, cx - 48, 220, cx - 50, 240);
        cairo_curve_to(cr, cx - 20, 246, cx + 20, 246, cx + 50, 240);
        cairo_curve_to(cr, cx + 48, 220, cx + 40, 190, cx + 32, 150);
        cairo_close_path(cr);
        ink(cr, h.main, 3);
        cairo_move_to(cr, cx, 160);
        cairo_line_to(cr, cx, 243);
        // Stroking clears the path but keeps the source, so this one call colours both the stripe
        // down the front and the hem band below it. Only the line width changes between them.
        source(cr, h.trim);
        cairo_set_line_width(cr, 6);
        cairo_stroke(cr);
        cairo_move_to(cr, cx - 49, 238);
        cairo_curve_to(cr, cx - 20, 244, cx + 20, 244, cx + 49, 238);
        cairo_set_line_width(cr, 5);
        cairo_stroke(cr);
        return;
    }
    // Mages have already returned, so the second colour is the archers'.
    Rgb pants = h.cls == Cls::Warrior ? shade(h.main, 0.6) : hex(0x5A4A3A);
    // Passing s as -1 and then 1 mirrors a part about cx. Here the legs are centred on x 103 and
    // 137, each 22 wide. The same trick serves for shoulders, ears, lashes, brows and horns.
    for (int s = -1; s <= 1; s += 2) {
        cairo_rectangle(cr, cx + s * 17 - 11, 165, 22, 55);
        ink(cr, pants, 3);
        // boots
        cairo_move_to(cr, cx + s * 17 - 13, 208);
        cairo_line_to(cr, cx + s * 17 + 13, 208);
        // The terms with s push the sole outward so the feet turn away from each other: the right
        // sole runs from x 125 to 157 and the left one from 87 to 111.
        cairo_line_to(cr, cx + s * 17 + 14 + s * 6, 244);
        cairo_line_to(cr, cx + s * 17 - 14 + s * 2, 246);
        cairo_close_path(cr);
        ink(cr, h.cls == Cls::Warrior ? h.metal : hex(0x6A4428), 3);
        // The cuff spans y 206 to 214 and covers the seam at 208 where the boot starts over the
        // leg.
        cairo_rectangle(cr, cx + s * 17 - 14, 206, 28, 8);
        inkFlat(cr, shade(h.cls == Cls::Warrior ? h.metal : hex(0x6A4428), 0.75), 2);
    }
}

void drawTorso(cairo_t* cr, const Hero& h) {
    // body
    cairo_move_to(cr, cx - 36, 100);
    // The torso reaches down to y 178 while the legs start at 165, so it must be painted after
    // drawLegs to cover their upper ends. The class's own pieces follow, and the belt goes on last
    // for all classes.
    cairo_curve_to(cr, cx - 44, 130, cx - 38, 160, cx - 34, 178);
    cairo_line_to(cr, cx + 34, 178);
    cairo_curve_to(cr, cx + 38, 160, cx + 44, 130, cx + 36, 100);
    cairo_curve_to(cr, cx + 16, 92, cx - 16, 92, cx - 36, 100);
    cairo_close_path(cr);
    ink(cr, h.main, 3);
    if (h.cls == Cls::Warrior) { // breastplate
        cairo_move_to(cr, cx - 26, 104);
        // The plate narrows to a point at y 156, just above the belt's top edge at 160, so the two
        // do not collide.
        cairo_curve_to(cr, cx - 30, 130, cx - 20, 150, cx, 156);
        cairo_curve_to(cr, cx + 20, 150, cx + 30, 130, cx + 26, 104);
        cairo_curve_to(cr, cx + 10, 98, cx - 10, 98, cx - 26, 104);
        cairo_close_path(cr);
        ink(cr, h.metal, 2.5, 1.3);
        // emblem
        cairo_move_to(cr, cx, 112);
        cairo_line_to(cr, cx + 9, 126);
        cairo_line_to(cr, cx, 140);
        cairo_line_to(cr, cx - 9, 126);
        cairo_close_path(cr);
        inkFlat(cr, h.trim, 2);
        // pauldrons
        for (int s = -1; s <= 1; s += 2) {
            // The shoulder plates are 17 by 13 in radius, wider than the arm. drawArm later starts
            // its 11 pixel capsule near the same spot, which leaves a rim of the plate showing
            // around it.
            ellipse(cr, cx + s * 38, 106, 17, 13);
            ink(cr, h.metal, 3, 1.3);
        }
    } else if (h.cls == Cls::Archer) { // leather jerkin with a strap
        cairo_move_to(cr, cx - 30, 100);
        // The strap ends at y 170 near the hip, where the belt, painted later from 160 to 172,
        // covers its end.
        cairo_line_to(cr, cx + 34, 170);
        source(cr, hex(0x5A3A20));
        cairo_set_line_width(cr, 9);
        cairo_stroke(cr);
        cairo_move_to(cr, cx - 20, 96);
        cairo_curve_to(cr, cx - 10, 106, cx + 10, 106, cx + 20, 96);
        cairo_set_line_width(cr, 5);
        source(cr, h.trim);
        cairo_stroke(cr);
    } else { // mage: collar and sash
        cairo_move_to(cr, cx - 28, 96);
        cairo_line_to(cr, cx, 126);
        cairo_line_to(cr, cx + 28, 96);
        source(cr, h.trim);
        cairo_set_line_width(cr, 6);
        cairo_stroke(cr);
    }
    // belt
    cairo_rectangle(cr, cx - 37, 160, 74, 12);
    ink(cr, hex(0x4A2E1A), 2.5);
    cairo_rectangle(cr, cx - 7, 159, 14, 14);
    inkFlat(cr, hex(0xE0B040), 2);
}

// Draws one arm from the shoulder to the hand at hx, hy; side is -1 for the viewer's left and 1
// for the right. The caller picks the hand position, which has to agree with the fixed coordinates
// in drawWeaponBehind, drawWeaponFront and drawBow, or the weapon floats beside the fist.
void drawArm(cairo_t* cr, const Hero& h, int side, double hx, double hy) {
    double sx = cx + side * 40, sy = 110;
    Rgb sleeve =
        h.cls == Cls::Mage ? h.main : (h.cls == Cls::Warrior ? h.metal : shade(h.main, 0.9));
    if (h.cls == Cls::Warrior && h.head == Head::HornHelm)
        sleeve = h.skin; // bare arms
    capsule(cr, sx, sy, hx, hy, h.cls == Cls::Mage ? 13 : 11);
    ink(cr, sleeve, 3);
    if (h.cls == Cls::Mage) {
        // The wide cuff sits a quarter of the way from hand to shoulder. With the hand at 66, 166
        // and the shoulder at 80, 110 its centre is 69.5, 152. Working from both ends lets it
        // follow the arm when a staff raises the hand.
        ellipse(cr, hx + (sx - hx) * 0.25, hy + (sy - hy) * 0.25, 15, 11);
        ink(cr, h.main, 3);
    }
    // The hand comes after the sleeve and cuff so that it lies on top of them.
    ellipse(cr, hx, hy, 10, 10);
    ink(cr, h.skin, 2.5);
}

// The head is built in layers around hy, the height of the face's middle: neck, ears, face,
// features, beard, hair, headgear. Later layers hide earlier ones, so the order matters more than
// the single shapes.
void drawHead(cairo_t* cr, const Hero& h) {
    double hy = 62;
    // neck
    cairo_rectangle(cr, cx - 10, 82, 20, 16);
    ink(cr, shade(h.skin, 0.85), 2.5);
    if (h.elf) {
        for (int s = -1; s <= 1; s += 2) {
            // The ear's inner corners lie at 30 and 32 from the middle, inside the face edge at
            // 34. The face is painted next and hides them, so the ear seems to grow out of the
            // head.
            cairo_move_to(cr, cx + s * 30, hy - 2);
            cairo_line_to(cr, cx + s * 54, hy - 22);
            cairo_line_to(cr, cx + s * 32, hy + 12);
            cairo_close_path(cr);
            ink(cr, h.skin, 2.5);
        }
    } else {
        for (int s = -1; s <= 1; s += 2) {
            ellipse(cr, cx + s * 33, hy + 4, 7, 10);
            ink(cr, h.skin, 2.5);
        }
    }
    // face
    cairo_move_to(cr, cx - 34, hy - 8);
    // The outline runs down to the chin at hy + 38 and back over the forehead. The upper curve
    // reaches three quarters of the way to its control points, about hy - 32, so the face spans
    // roughly y 30 to 100.
    cairo_curve_to(cr, cx - 36, hy + 26, cx - 14, hy + 38, cx, hy + 38);
    cairo_curve_to(cr, cx + 14, hy + 38, cx + 36, hy + 26, cx + 34, hy - 8);
    cairo_curve_to(cr, cx + 30, hy - 40, cx - 30, hy - 40, cx - 34, hy - 8);
    cairo_close_path(cr);
    ink(cr, h.skin, 3, 0.7);
    // cheeks
    glow(cr, cx - 20, hy + 16, 9, hex(0xF07070), h.female ? 0.35 : 0.2);
    glow(cr, cx + 20, hy + 16, 9, hex(0xF07070), h.female ? 0.35 : 0.2);
    // The elf test comes first, so an elf's green eyes win over the colour of the class.
    Rgb iris = h.elf ? hex(0x40A080) : (h.cls == Cls::Mage ? hex(0x5060C0) : hex(0x6A4A2A));
    eye(cr, cx - 13, hy + 4, 7, iris);
    eye(cr, cx + 13, hy + 4, 7, iris);
    if (h.female) { // lashes
        for (int s = -1; s <= 1; s += 2) {
            // Each lash starts 7 pixels outward from the eye's centre and rises to 11, so it sits
            // at the outer corner on both sides.
            cairo_move_to(cr, cx + s * 13 + s * 7, hy - 2);
            cairo_line_to(cr, cx + s * 13 + s * 11, hy - 6);
            source(cr, kInk);
            cairo_set_line_width(cr, 2);
            cairo_stroke(cr);
        }
    }
    // brows
    for (int s = -1; s <= 1; s += 2) {
        // A warrior's brow starts 2 pixels lower at the nose, y 56 instead of 54, while its outer
        // end stays at 51. The steeper slope gives a sterner look.
        cairo_move_to(cr, cx + s * 6, hy - 8 + (h.cls == Cls::Warrior ? 2 : 0));
        cairo_line_to(cr, cx + s * 20, hy - 11);
        source(cr, shade(h.hair, 0.6));
        cairo_set_line_width(cr, h.female ? 2 : 3.5);
        // The round cap is context state that a stroke does not reset, so the mouth line that
        // follows inherits it.
        cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
        cairo_stroke(cr);
    }
    // mouth
    cairo_move_to(cr, cx - 6, hy + 24);
    cairo_curve_to(cr, cx - 2, hy + 27, cx + 2, hy + 27, cx + 6, hy + 24);
    source(cr, shade(h.skin, 0.45));
    cairo_set_line_width(cr, 2.2);
    cairo_stroke(cr);
    if (h.beard) {
        // The beard's upper edge passes hy + 22 in the middle, above the mouth at hy + 24, so it
        // covers the mouth already painted. That is why a second mouth line in dark hair colour is
        // drawn on top of it.
        cairo_move_to(cr, cx - 32, hy + 6);
        cairo_curve_to(cr, cx - 34, hy + 50, cx - 10, hy + 66, cx, hy + 70);
        cairo_curve_to(cr, cx + 10, hy + 66, cx + 34, hy + 50, cx + 32, hy + 6);
        cairo_curve_to(cr, cx + 24, hy + 24, cx + 10, hy + 20, cx, hy + 22);
        cairo_curve_to(cr, cx - 10, hy + 20, cx - 24, hy + 24, cx - 32, hy + 6);
        cairo_close_path(cr);
        ink(cr, h.hair, 3);
        cairo_move_to(cr, cx - 8, hy + 26);
        cairo_curve_to(cr, cx - 2, hy + 30, cx + 2, hy + 30, cx + 8, hy + 26);
        source(cr, shade(h.hair, 0.5));
        cairo_set_line_width(cr, 2.5);
        cairo_stroke(cr);
    }
    // hair on top
    switch (h.hairStyle) {
    case Hair::Bald:
        break;
    case Hair::Spiky:
        cairo_move_to(cr, cx - 36, hy - 2);
        // Seven spikes fan over the upper half circle, from pi to two pi because y grows downward.
        // Tips sit at the half steps on the larger ellipse and the notches at the full steps on
        // the smaller one. For i = 3 the angle points straight up and the tip lands at 120, 6.
        for (int i = 0; i < 7; ++i) {
            double a = M_PI + M_PI * (i + 0.5) / 7;
            cairo_line_to(cr, cx + std::cos(a) * 52, hy - 8 + std::sin(a) * 48);
            double b = M_PI + M_PI * (i + 1) / 7;
            cairo_line_to(cr, cx + std::cos(b) * 34, hy - 8 + std::sin(b) * 30);
        }
        cairo_line_to(cr, cx + 36, hy - 2);
        // This curve is the hairline over the forehead. It closes the shape without filling the
        // face below.
        cairo_curve_to(cr, cx + 20, hy - 20, cx - 20, hy - 20, cx - 36, hy - 2);
        cairo_close_path(cr);
        ink(cr, h.hair, 3);
        break;
    default: {
        // Short hair ends beside the temples at hy - 2, while Long and Ponytail come down to hy +
        // 14. The same choice is repeated where the outline returns, and the values must agree for
        // the two sides to match.
        cairo_move_to(cr, cx - 37, hy + (h.hairStyle == Hair::Short ? -2 : 14));
        cairo_curve_to(cr, cx - 44, hy - 46, cx + 44, hy - 46, cx + 37,
                       hy + (h.hairStyle == Hair::Short ? -2 : 14));
        cairo_curve_to(cr, cx + 28, hy - 10, cx + 16, hy - 20, cx + 4, hy - 16);
        cairo_curve_to(cr, cx - 6, hy - 12, cx - 20, hy - 22, cx - 37,
                       hy + (h.hairStyle == Hair::Short ? -2 : 14));
        cairo_close_path(cr);
        ink(cr, h.hair, 3);
        // shine
        cairo_move_to(cr, cx - 20, hy - 26);
        cairo_curve_to(cr, cx - 10, hy - 32, cx + 4, hy - 32, cx + 14, hy - 28);
        source(cr, shade(h.hair, 1.5), 0.7);
        cairo_set_line_width(cr, 3);
        cairo_stroke(cr);
        if (h.hairStyle == Hair::Ponytail) {
            // The tail is painted after the crown so that its root lies on top of the hair at the
            // right side of the head.
            cairo_move_to(cr, cx + 30, hy - 20);
            cairo_curve_to(cr, cx + 64, hy - 10, cx + 62, hy + 40, cx + 50, hy + 60);
            cairo_curve_to(cr, cx + 46, hy + 30, cx + 44, hy + 4, cx + 32, hy - 6);
            cairo_close_path(cr);
            ink(cr, h.hair, 3);
        }
    }
    }
    // headgear
    switch (h.head) {
    case Head::None:
        break;
    case Head::Helm:
    case Head::PlumeHelm:
    case Head::HornHelm:
        // Plume and horns are painted before the dome, which then covers their roots and makes
        // them look fixed to the helm.
        if (h.head == Head::PlumeHelm) {
            cairo_move_to(cr, cx, hy - 38);
            cairo_curve_to(cr, cx + 10, hy - 70, cx + 40, hy - 70, cx + 58, hy - 44);
            cairo_curve_to(cr, cx + 36, hy - 54, cx + 20, hy - 46, cx + 8, hy - 30);
            cairo_close_path(cr);
            ink(cr, h.trim, 3);
        }
        if (h.head == Head::HornHelm) {
            for (int s = -1; s <= 1; s += 2) {
                cairo_move_to(cr, cx + s * 30, hy - 24);
                cairo_curve_to(cr, cx + s * 56, hy - 30, cx + s * 62, hy - 50, cx + s * 56,
                               hy - 72);
                cairo_curve_to(cr, cx + s * 52, hy - 50, cx + s * 44, hy - 42, cx + s * 26,
                               hy - 38);
                cairo_close_path(cr);
                ink(cr, hex(0xEDE2C8), 3);
            }
        }
        cairo_move_to(cr, cx - 38, hy - 4);
        // The dome's lower edge steps up from hy - 4 to hy - 12 between the two sides, which
        // leaves short guards at the temples and keeps the eyes free.
        cairo_curve_to(cr, cx - 42, hy - 48, cx + 42, hy - 48, cx + 38, hy - 4);
        cairo_line_to(cr, cx + 30, hy - 4);
        cairo_line_to(cr, cx + 30, hy - 12);
        cairo_line_to(cr, cx - 30, hy - 12);
        cairo_line_to(cr, cx - 30, hy - 4);
        cairo_close_path(cr);
        ink(cr, h.metal, 3, 1.3);
        cairo_move_to(cr, cx, hy - 42);
        cairo_line_to(cr, cx, hy - 12);
        source(cr, shade(h.metal, 0.6));
        cairo_set_line_width(cr, 4);
        cairo_stroke(cr);
        break;
    case Head::WizardHat:
        cairo_move_to(cr, cx - 56, hy - 14);
        // The brim comes first, then the bent cone over it, then the band across their seam.
        // Another order would show the cone's bottom edge.
        cairo_curve_to(cr, cx - 20, hy - 30, cx + 20, hy - 30, cx + 56, hy - 14);
        cairo_curve_to(cr, cx + 30, hy - 2, cx - 30, hy - 2, cx - 56, hy - 14);
        cairo_close_path(cr);
        ink(cr, h.main, 3);
        cairo_move_to(cr, cx - 32, hy - 20);
        cairo_curve_to(cr, cx - 20, hy - 50, cx + 0, hy - 62, cx + 50, hy - 58);
        cairo_curve_to(cr, cx + 22, hy - 50, cx + 30, hy - 40, cx + 32, hy - 20);
        cairo_close_path(cr);
        ink(cr, h.main, 3);
        cairo_move_to(cr, cx - 30, hy - 24);
        cairo_curve_to(cr, cx - 10, hy - 30, cx + 10, hy - 30, cx + 31, hy - 24);
        source(cr, h.trim);
        cairo_set_line_width(cr, 6);
        cairo_stroke(cr);
        for (int i = 0; i < 3; ++i) { // stars
            // The stars climb with the bend of the hat, at 108, 28, then 120, 22, then 132, 16.
            // Long points of 5 pixels alternate with inner corners close to the centre, giving
            // four rays.
            double sx = cx - 12 + i * 12, sy = hy - 34 - i * 6;
            cairo_move_to(cr, sx, sy - 5);
            cairo_line_to(cr, sx + 2, sy - 1);
            cairo_line_to(cr, sx + 5, sy);
            cairo_line_to(cr, sx + 2, sy + 1);
            cairo_line_to(cr, sx, sy + 5);
            cairo_line_to(cr, sx - 2, sy + 1);
            cairo_line_to(cr, sx - 5, sy);
            cairo_line_to(cr, sx - 2, sy - 1);
            cairo_close_path(cr);
            source(cr, h.trim);
            cairo_fill(cr);
        }
        break;
    case Head::Hood:
        cairo_move_to(cr, cx - 42, hy + 30);
        // The path goes up the outside and comes back along the inner edge, so it encloses a band
        // and leaves the face painted earlier visible in its opening.
        cairo_curve_to(cr, cx - 52, hy - 30, cx - 20, hy - 52, cx, hy - 52);
        cairo_curve_to(cr, cx + 20, hy - 52, cx + 52, hy - 30, cx + 42, hy + 30);
        cairo_line_to(cr, cx + 32, hy + 30);
        cairo_curve_to(cr, cx + 36, hy - 10, cx + 24, hy - 30, cx, hy - 30);
        cairo_curve_to(cr, cx - 24, hy - 30, cx - 36, hy - 10, cx - 32, hy + 30);
        cairo_close_path(cr);
        ink(cr, h.main, 3);
        break;
    case Head::Cap:
        cairo_move_to(cr, cx - 38, hy - 8);
        cairo_curve_to(cr, cx - 40, hy - 44, cx + 40, hy - 44, cx + 38, hy - 8);
        cairo_close_path(cr);
        ink(cr, h.trim, 3);
        cairo_move_to(cr, cx + 20, hy - 34);
        cairo_curve_to(cr, cx + 40, hy - 60, cx + 56, hy - 50, cx + 60, hy - 64);
        source(cr, hex(0xC83A2A));
        cairo_set_line_width(cr, 5);
        cairo_stroke(cr);
        break;
    case Head::Circlet:
        cairo_move_to(cr, cx - 34, hy - 14);
        // The band's middle rises to about hy - 20, and the gem is set at hy - 19 to sit on it.
        cairo_curve_to(cr, cx - 12, hy - 22, cx + 12, hy - 22, cx + 34, hy - 14);
        source(cr, hex(0xE8C050));
        cairo_set_line_width(cr, 4);
        cairo_stroke(cr);
        ellipse(cr, cx, hy - 19, 5, 6);
        inkFlat(cr, h.orb, 1.5);
        break;
    }
}

// Paints the long shafts that stand behind the figure. paintHero calls it before legs and torso
// and later adds a hand over the shaft; for other weapons it draws nothing.
void drawWeaponBehind(cairo_t* cr, const Hero& h) {
    double x = cx - 52;
    switch (h.weapon) {
    case Weapon::Staff:
        cairo_move_to(cr, x, 40);
        cairo_line_to(cr, x - 2, 246);
        source(cr, kInk);
        cairo_set_line_width(cr, 10);
        // Keeping the path allows two strokes along the same line: 10 wide in ink, then 6 wide in
        // wood, which leaves a 2 pixel outline on both sides. The wand, bow and crossbow limbs are
        // outlined in the same way.
        cairo_stroke_preserve(cr);
        source(cr, hex(0x8A5A30));
        cairo_set_line_width(cr, 6);
        cairo_stroke(cr);
        // claw holding the orb
        for (int s = -1; s <= 1; s += 2) {
            cairo_move_to(cr, x, 44);
            cairo_curve_to(cr, x + s * 14, 40, x + s * 16, 26, x + s * 8, 16);
            source(cr, kInk);
            cairo_set_line_width(cr, 7);
            cairo_stroke_preserve(cr);
            source(cr, hex(0x8A5A30));
            cairo_set_line_width(cr, 3);
            cairo_stroke(cr);
        }
        // The glow goes under the orb and over the claw, and the orb then covers the middle of
        // both.
        glow(cr, x, 26, 34, h.orb, 0.8);
        ellipse(cr, x, 26, 12, 12);
        ink(cr, shade(h.orb, 1.2), 2.5);
        break;
    case Weapon::Spear:
        cairo_move_to(cr, x, 14);
        cairo_line_to(cr, x, 246);
        source(cr, kInk);
        cairo_set_line_width(cr, 9);
        cairo_stroke_preserve(cr);
        source(cr, hex(0x8A5A30));
        cairo_set_line_width(cr, 5);
        cairo_stroke(cr);
        cairo_move_to(cr, x, 0);
        // The blade reaches from y 0 to 34 and hides the shaft's end at 14. Its point already
        // touches the upper edge of the picture, so it cannot grow upward.
        cairo_line_to(cr, x + 10, 24);
        cairo_line_to(cr, x, 34);
        cairo_line_to(cr, x - 10, 24);
        cairo_close_path(cr);
        ink(cr, h.metal, 2.5, 1.4);
        break;
    default:
        break;
    }
}

void drawWeaponFront(cairo_t* cr, const Hero& h) {
    double hx = cx - 54, hy = 166; // right hand (viewer's left)
    switch (h.weapon) {
    case Weapon::Sword:
        cairo_save(cr);
        // Sword, axe and hammer are drawn with the fist as origin and negative y pointing along
        // the weapon, then tilted away from the face. The sword's tip at 0, -132 ends up near 33,
        // 38 in the picture.
        cairo_translate(cr, hx, hy);
        cairo_rotate(cr, -0.25);
        cairo_move_to(cr, -6, -10);
        cairo_line_to(cr, -6, -118);
        cairo_line_to(cr, 0, -132);
        cairo_line_to(cr, 6, -118);
        cairo_line_to(cr, 6, -10);
        cairo_close_path(cr);
        ink(cr, hex(0xD8E0E8), 2.5, 1.5);
        cairo_move_to(cr, 0, -14);
        cairo_line_to(cr, 0, -116);
        source(cr, hex(0xFFFFFF), 0.7);
        cairo_set_line_width(cr, 1.5);
        cairo_stroke(cr);
        // Guard and grip follow the blade, so they cover its base and lie over the hand.
        cairo_rectangle(cr, -18, -14, 36, 7);
        ink(cr, hex(0xC89A30), 2.5);
        cairo_rectangle(cr, -4, -8, 8, 22);
        ink(cr, hex(0x5A3420), 2);
        cairo_restore(cr);
        break;
    case Weapon::Axe:
        cairo_save(cr);
        cairo_translate(cr, hx, hy);
        cairo_rotate(cr, -0.3);
        cairo_rectangle(cr, -4, -120, 8, 140);
        ink(cr, hex(0x7A4A28), 2.5);
        cairo_move_to(cr, 2, -118);
        cairo_curve_to(cr, 30, -130, 44, -110, 40, -82);
        cairo_curve_to(cr, 30, -90, 14, -92, 2, -88);
        cairo_close_path(cr);
        ink(cr, hex(0xC8CED8), 2.5, 1.4);
        cairo_move_to(cr, -2, -118);
        cairo_curve_to(cr, -30, -130, -44, -110, -40, -82);
        cairo_curve_to(cr, -30, -90, -14, -92, -2, -88);
        cairo_close_path(cr);
        ink(cr, hex(0xC8CED8), 2.5, 1.4);
        cairo_restore(cr);
        break;
    case Weapon::Hammer:
        cairo_save(cr);
        cairo_translate(cr, hx, hy);
        cairo_rotate(cr, -0.2);
        cairo_rectangle(cr, -4, -100, 8, 120);
        ink(cr, hex(0x7A4A28), 2.5);
        cairo_rectangle(cr, -24, -126, 48, 32);
        ink(cr, h.metal, 3, 1.4);
        cairo_rectangle(cr, -24, -114, 48, 8);
        inkFlat(cr, h.trim, 2);
        cairo_restore(cr);
        break;
    case Weapon::Wand:
        cairo_move_to(cr, hx, hy);
        cairo_line_to(cr, hx - 14, hy - 56);
        source(cr, kInk);
        cairo_set_line_width(cr, 7);
        cairo_stroke_preserve(cr);
        source(cr, hex(0xE8D8B0));
        cairo_set_line_width(cr, 3.5);
        cairo_stroke(cr);
        glow(cr, hx - 15, hy - 60, 30, h.orb, 0.9);
        // Five sparks step 9 pixels to the right and alternate between 80 and 92 above the hand,
        // which gives a zigzag instead of a row.
        for (int i = 0; i < 5; ++i)
            glow(cr, hx - 30 + i * 9, hy - 80 - (i % 2) * 12, 5, shade(h.orb, 1.5), 0.9);
        break;
    case Weapon::Tome:
        cairo_rectangle(cr, hx - 20, hy - 30, 40, 30);
        ink(cr, h.trim, 3);
        cairo_rectangle(cr, hx - 16, hy - 27, 32, 24);
        inkFlat(cr, hex(0xF4ECD8), 1.5);
        glow(cr, hx, hy - 40, 26, h.orb, 0.85);
        break;
    default:
        break;
    }
}

// The shield is centred on 176, 150 and painted after the arm, so it hides the hand at 174, 160. A
// trim coloured shape, a smaller one in the main colour and a cross make up the rim, face and
// device.
void drawShield(cairo_t* cr, const Hero& h) {
    double x = cx + 56, y = 150;
    cairo_move_to(cr, x - 30, y - 36);
    cairo_curve_to(cr, x - 10, y - 42, x + 10, y - 42, x + 30, y - 36);
    cairo_curve_to(cr, x + 32, y + 10, x + 16, y + 34, x, y + 46);
    cairo_curve_to(cr, x - 16, y + 34, x - 32, y + 10, x - 30, y - 36);
    cairo_close_path(cr);
    ink(cr, h.trim, 3.5);
    cairo_move_to(cr, x - 22, y - 29);
    cairo_curve_to(cr, x - 8, y - 33, x + 8, y - 33, x + 22, y - 29);
    cairo_curve_to(cr, x + 23, y + 6, x + 12, y + 26, x, y + 36);
    cairo_curve_to(cr, x - 12, y + 26, x - 23, y + 6, x - 22, y - 29);
    cairo_close_path(cr);
    ink(cr, h.main, 2);
    cairo_move_to(cr, x, y - 28);
    cairo_line_to(cr, x, y + 32);
    cairo_move_to(cr, x - 20, y - 8);
    cairo_line_to(cr, x + 20, y - 8);
    source(cr, h.trim);
    cairo_set_line_width(cr, 6);
    cairo_stroke(cr);
}

// The crossbow is a shape of its own and returns early. The other two bows share one drawing and
// differ in length and wood colour.
void drawBow(cairo_t* cr, const Hero& h) {
    double x = cx + 58, y = 140;
    if (h.weapon == Weapon::Crossbow) {
        cairo_save(cr);
        cairo_translate(cr, x - 10, y + 6);
        cairo_rectangle(cr, -8, -50, 16, 80);
        ink(cr, hex(0x7A4A28), 2.5);
        cairo_move_to(cr, -44, -26);
        cairo_curve_to(cr, -20, -50, 20, -50, 44, -26);
        source(cr, kInk);
        cairo_set_line_width(cr, 9);
        cairo_stroke_preserve(cr);
        source(cr, h.metal);
        cairo_set_line_width(cr, 5);
        cairo_stroke(cr);
        cairo_move_to(cr, -44, -26);
        cairo_line_to(cr, 0, -12);
        cairo_line_to(cr, 44, -26);
        source(cr, hex(0xE8E0D0));
        cairo_set_line_width(cr, 1.5);
        cairo_stroke(cr);
        cairo_restore(cr);
        return;
    }
    // This is half the bow's height: a longbow spans y 40 to 240, a plain bow 62 to 218.
    double len = h.weapon == Weapon::Longbow ? 100 : 78;
    cairo_move_to(cr, x, y - len);
    cairo_curve_to(cr, x + 34, y - len * 0.6, x + 34, y + len * 0.6, x, y + len);
    source(cr, kInk);
    cairo_set_line_width(cr, 10);
    cairo_stroke_preserve(cr);
    source(cr, h.weapon == Weapon::Longbow ? hex(0xD8C070) : hex(0x8A5A30));
    cairo_set_line_width(cr, 6);
    cairo_stroke(cr);
    cairo_move_to(cr, x, y - len);
    cairo_line_to(cr, x, y + len);
    source(cr, hex(0xF0EAD8));
    cairo_set_line_width(cr, 1.5);
    cairo_stroke(cr);
    // grip wrap
    cairo_rectangle(cr, x + 20, y - 10, 10, 20);
    inkFlat(cr, hex(0x5A3420), 2);
}

// Paints from back to front on one surface: shadow, cape, back hair, quiver, long shafts, legs,
// torso, arms, head, held weapon, shield, bow. A part moved in this order changes what it hides.
Surface paintHero(const Hero& h) {
    auto s = makeSurface(static_cast<int>(kW), static_cast<int>(kH));
    auto c = makeCtx(s);
    cairo_t* cr = c.get();
    footShadow(cr, cx, 246, 70, 12);
    if (h.hasCape)
        drawCape(cr, h);
    if (h.hairStyle == Hair::Long)
        drawLongHairBack(cr, h);
    if (h.cls == Cls::Archer)
        drawQuiver(cr);
    drawWeaponBehind(cr, h);
    drawLegs(cr, h);
    drawTorso(cr, h);
    bool staffLike = h.weapon == Weapon::Staff || h.weapon == Weapon::Spear;
    // The hand is raised to y 140 to hold a shaft and hangs at 166 otherwise, which is the point
    // drawWeaponFront uses as its origin.
    drawArm(cr, h, -1, cx - 54, staffLike ? 140 : 166);
    bool bow = h.cls == Cls::Archer;
    drawArm(cr, h, 1, cx + (bow ? 66 : 54), bow ? 140 : 160);
    drawHead(cr, h);
    drawWeaponFront(cr, h);
    if (h.shield)
        drawShield(cr, h);
    if (bow) {
        drawBow(cr, h);
        // The bow was painted after the arm, so the fist is drawn once more to close around it.
        ellipse(cr, cx + 66, 140, 10, 10); // hand over the grip
        ink(cr, h.skin, 2.5);
    }
    if (staffLike) {
        // This fist is centred on the shaft's own line, cx - 52, two pixels to the right of the
        // hand drawArm has made.
        ellipse(cr, cx - 52, 140, 10, 10);
        ink(cr, h.skin, 2.5);
    }
    return s;
}

} // namespace

// Hands one job per hero to add. The painting and the file writing happen inside the job, so
// nothing is drawn here.
void addHeroJobs(const std::string& root, const AddJob& add) {
    const Rgb fair = hex(0xF6D2B0), tan = hex(0xE0AC80), brown = hex(0xA8704A),
              dark = hex(0x6E4630), pale = hex(0xF8E4D4);
    const Rgb steel = hex(0xB8C2CC), gold = hex(0xE8C050), iron = hex(0x8A8E96);
    // A hero's place in this table gives the file its number, so a row inserted in the middle
    // renames the portraits after it.
    const Hero heroes[12] = {
        // warriors
        {Cls::Warrior,
         fair,
         hex(0x6A4020),
         Hair::Short,
         Head::PlumeHelm,
         hex(0x2E5AA8),
         hex(0xC8303A),
         steel,
         Weapon::Sword,
         true,
         hex(0xC8303A),
         true,
         false,
         false,
         false,
         {}},
        {Cls::Warrior,
         tan,
         hex(0xC8502A),
         Hair::Spiky,
         Head::HornHelm,
         hex(0x6A4A2A),
         hex(0xE8C050),
         iron,
         Weapon::Axe,
         false,
         hex(0x5A4030),
         true,
         true,
         false,
         false,
         {}},
        {Cls::Warrior, pale, hex(0xF0D070), Hair::Long, Head::Circlet, hex(0xE8E8F0), gold,
         hex(0xD8DEE8), Weapon::Hammer, true, hex(0x3A6AC8), true, false, true, false,
         hex(0x60C0F0)},
        {Cls::Warrior,
         dark,
         hex(0x1A1410),
         Hair::Short,
         Head::Helm,
         hex(0xA83028),
         gold,
         hex(0xA89070),
         Weapon::Spear,
         true,
         {},
         false,
         false,
         false,
         false,
         {}},
        // mages
        {Cls::Mage,
         fair,
         hex(0xD8D8E0),
         Hair::Bald,
         Head::WizardHat,
         hex(0x2A3A8A),
         hex(0xE8C050),
         steel,
         Weapon::Staff,
         false,
         {},
         false,
         true,
         false,
         false,
         hex(0x60D0FF)},
        {Cls::Mage, pale, hex(0x2A1A30), Hair::Long, Head::None, hex(0x6A2A8A), hex(0xE8B0F0),
         steel, Weapon::Wand, false, hex(0x2A1240), true, false, true, false, hex(0xFF70C0)},
        {Cls::Mage,
         brown,
         hex(0x2A2A2A),
         Hair::Short,
         Head::Hood,
         hex(0x2A5A3A),
         hex(0xB8E070),
         steel,
         Weapon::Staff,
         false,
         {},
         false,
         false,
         false,
         false,
         hex(0x80FF90)},
        {Cls::Mage, tan, hex(0x7A4A2A), Hair::Short, Head::Circlet, hex(0xF0EEE4), hex(0xE8B040),
         steel, Weapon::Tome, false, hex(0xE8B040), true, false, false, false, hex(0xFFE070)},
        // archers
        {Cls::Archer,
         fair,
         hex(0x8A5A30),
         Hair::Short,
         Head::Hood,
         hex(0x3A6A2A),
         hex(0x8AB048),
         steel,
         Weapon::Bow,
         false,
         {},
         false,
         false,
         false,
         false,
         {}},
        {Cls::Archer, pale, hex(0xE8ECF4), Hair::Long, Head::Circlet, hex(0x4A8A6A), hex(0xE8D890),
         steel, Weapon::Longbow, false, hex(0x2A5A4A), true, false, true, true, hex(0x60F0B0)},
        {Cls::Archer,
         tan,
         hex(0x3A2A1A),
         Hair::Short,
         Head::Cap,
         hex(0x8A5A30),
         hex(0x4A6A8A),
         iron,
         Weapon::Crossbow,
         false,
         {},
         false,
         true,
         false,
         false,
         {}},
        {Cls::Archer,
         brown,
         hex(0xB83A20),
         Hair::Ponytail,
         Head::None,
         hex(0x7A3A2A),
         hex(0xD8C8A8),
         steel,
         Weapon::Bow,
         false,
         hex(0x6A5040),
         true,
         false,
         true,
         false,
         {}},
    };
    for (int i = 0; i < 12; ++i) {
        char name[32];
        // Numbers start at 1 and have two digits, from hero01 to hero12.
        std::snprintf(name, sizeof name, "hero%02d", i + 1);
        Hero h = heroes[i];
        // The lambda captures copies of root, the hero and the name, because the table and the
        // character buffer are gone once this function or the loop pass ends, while the job may
        // run later.
        add(std::string("players/") + name, [root, h, name = std::string(name)] {
            writePng(paintHero(h), root + "/server/pics/players/" + name + ".png");
        });
    }
}

} // namespace art
