// The twelve monster portraits, from a harmless slime to a dragon. Each one grows a little in
// size with its menace, so a dragon on the ground looms over a slime.
#include "figure.h"
#include "portraits.h"

#include <vector>

namespace art {

namespace {

using Draw = void (*)(cairo_t*);

// Draws n triangles side by side from x0 to x1, with their bases on y and their tips at y + len.
// Cairo's y axis grows downward, so a positive len points them down. Each cairo_move_to starts a
// new subpath, which lets one inkFlat call paint the whole row. The rat's call with 24, 40, 186,
// 2, 10 gives a step of 8 and tips at (28, 196) and (36, 196). n must be at least 1, because it
// divides the width.
void teeth(cairo_t* cr, double x0, double x1, double y, int n, double len) {
    double step = (x1 - x0) / n;
    for (int i = 0; i < n; ++i) {
        cairo_move_to(cr, x0 + i * step, y);
        cairo_line_to(cr, x0 + (i + 0.5) * step, y + len);
        cairo_line_to(cr, x0 + (i + 1) * step, y);
    }
    cairo_close_path(cr);
    inkFlat(cr, hex(0xF8F4E8), 1.5);
}

// Like the other portraits, this draws in a fixed 260-unit design space, with y growing downward,
// and knows nothing of the final pixel size; addMonsterJobs sets the scale and crop beforehand.
// Cairo paints later shapes over earlier ones, so the order of the blocks is the depth order:
// shadow first, then body, then face.
void slime(cairo_t* cr) {
    footShadow(cr, 130, 236, 100, 16);
    cairo_move_to(cr, 30, 230);
    cairo_curve_to(cr, 20, 150, 80, 60, 130, 60);
    cairo_curve_to(cr, 180, 60, 240, 150, 230, 230);
    cairo_curve_to(cr, 200, 244, 60, 244, 30, 230);
    cairo_close_path(cr);
    ink(cr, hex(0x48C858), 4, 1.2);
    // The two highlights are white at about half opacity, so the green body shows through them.
    // They must come after the body's ink call or it would cover them.
    ellipse(cr, 95, 105, 22, 14);
    source(cr, {1, 1, 1}, 0.55);
    cairo_fill(cr);
    ellipse(cr, 80, 130, 6, 6);
    source(cr, {1, 1, 1}, 0.5);
    cairo_fill(cr);
    eye(cr, 105, 160, 16, hex(0x2A4A2A));
    eye(cr, 160, 160, 16, hex(0x2A4A2A));
    cairo_move_to(cr, 112, 196);
    // Both control points lie 12 units below the ends, which bends the line into a smile. Its
    // lowest point is a quarter of 196 plus three quarters of 208, that is y = 205.
    cairo_curve_to(cr, 124, 208, 140, 208, 152, 196);
    source(cr, kInk);
    cairo_set_line_width(cr, 4);
    cairo_stroke(cr);
    // a drip
    cairo_move_to(cr, 200, 200);
    // The second curve ends on the drip's starting point, (200, 200), so the outline meets itself
    // without cairo_close_path.
    cairo_curve_to(cr, 206, 216, 214, 226, 206, 236);
    cairo_curve_to(cr, 196, 236, 196, 222, 200, 200);
    ink(cr, hex(0x48C858), 2.5);
}

// Paired parts use a mirroring loop: s takes the values -1 and 1, and each x is written as 130 + s
// * offset, so one set of numbers serves both sides of the centre line x = 130. The wing's offset
// of 124 lands at x = 6 and x = 254. There is no foot shadow here, unlike under the slime or the
// rat.
void bat(cairo_t* cr) {
    for (int s = -1; s <= 1; s += 2) {
        cairo_move_to(cr, 130 + s * 20, 110);
        // The outline runs out along the top edge to the wingtip, then back along the bottom in
        // scalloped curves whose ends at offsets 118, 76 and 36 form the lower points of the wing.
        cairo_curve_to(cr, 130 + s * 60, 60, 130 + s * 100, 50, 130 + s * 124, 70);
        cairo_curve_to(cr, 130 + s * 110, 100, 130 + s * 112, 130, 130 + s * 118, 160);
        cairo_curve_to(cr, 130 + s * 96, 140, 130 + s * 84, 146, 130 + s * 76, 170);
        cairo_curve_to(cr, 130 + s * 62, 150, 130 + s * 46, 150, 130 + s * 36, 168);
        cairo_curve_to(cr, 130 + s * 30, 150, 130 + s * 22, 140, 130 + s * 16, 140);
        cairo_close_path(cr);
        ink(cr, hex(0x5A3A6A), 4);
        for (int k = 0; k < 3; ++k) { // wing bones
            cairo_move_to(cr, 130 + s * 22, 112);
            // These offsets repeat the three lower points of the wing outline above, so the two
            // sets have to change together. The 0.95 and the 6 stop each bone just inside the
            // edge: for the right wing, the first bone ends at about (242, 154) while the wing's
            // point is at (248, 160).
            double ex[] = {118, 76, 36}, ey[] = {160, 170, 168};
            cairo_line_to(cr, 130 + s * ex[k] * 0.95, ey[k] - 6);
        }
        source(cr, hex(0x2A1A34));
        cairo_set_line_width(cr, 2.5);
        cairo_stroke(cr);
    }
    for (int s = -1; s <= 1; s += 2) { // ears
        // The ears are painted before the body ellipse, which then hides their inner lower corners
        // and makes them look attached.
        cairo_move_to(cr, 130 + s * 10, 96);
        cairo_line_to(cr, 130 + s * 30, 54);
        cairo_line_to(cr, 130 + s * 34, 100);
        cairo_close_path(cr);
        ink(cr, hex(0x6A4A7A), 3);
    }
    ellipse(cr, 130, 130, 34, 42);
    ink(cr, hex(0x6A4A7A), 4);
    ellipse(cr, 130, 145, 18, 22);
    source(cr, hex(0x9A7AA8), 0.8);
    cairo_fill(cr);
    eye(cr, 116, 116, 8, hex(0xFF3030), true);
    eye(cr, 144, 116, 8, hex(0xFF3030), true);
    // Both fangs go into one path as separate subpaths, so the single inkFlat below paints the
    // pair.
    cairo_move_to(cr, 118, 136);
    cairo_line_to(cr, 122, 148);
    cairo_line_to(cr, 126, 136);
    cairo_move_to(cr, 134, 136);
    cairo_line_to(cr, 138, 148);
    cairo_line_to(cr, 142, 136);
    inkFlat(cr, {1, 1, 1}, 1.5);
    for (int s = -1; s <= 1; s += 2) { // feet
        // At 12 units from the centre the body ellipse ends near y = 169, so a leg starting at 170
        // touches the body's edge with no gap.
        cairo_move_to(cr, 130 + s * 12, 170);
        cairo_line_to(cr, 130 + s * 14, 186);
        source(cr, kInk);
        cairo_set_line_width(cr, 4);
        cairo_stroke(cr);
    }
}

// Built from back to front: tail, body, fur, head, then the paws. The tail's root and the rear of
// the head depend on this order to look joined to the body.
void rat(cairo_t* cr) {
    footShadow(cr, 130, 232, 110, 14);
    // tail
    cairo_move_to(cr, 200, 200);
    // The tail is one curve stroked twice. The 10-wide ink stroke goes first and the 6-wide pink
    // one covers its middle, leaving a 2-unit outline on each side. cairo_stroke_preserve is what
    // keeps the path alive for the second pass; plain cairo_stroke would clear it.
    cairo_curve_to(cr, 250, 190, 250, 120, 230, 90);
    source(cr, kInk);
    cairo_set_line_width(cr, 10);
    cairo_stroke_preserve(cr);
    source(cr, hex(0xD89090));
    cairo_set_line_width(cr, 6);
    cairo_stroke(cr);
    // body
    cairo_move_to(cr, 60, 200);
    cairo_curve_to(cr, 60, 120, 150, 100, 200, 140);
    cairo_curve_to(cr, 230, 170, 220, 226, 180, 228);
    cairo_line_to(cr, 80, 228);
    cairo_close_path(cr);
    ink(cr, hex(0x7A6A62), 4);
    // fur tufts along the back
    for (int i = 0; i < 6; ++i) {
        // The squared term bends the row of tufts into an arch that follows the back. At i = 0 and
        // i = 5 it adds 12.5, giving y = 130.5, while the middle tufts at i = 2 and i = 3 sit
        // highest at y = 118.5.
        double x = 100 + i * 18, y = 118 + std::pow(i - 2.5, 2) * 2;
        cairo_move_to(cr, x - 8, y + 6);
        cairo_line_to(cr, x, y - 8);
        cairo_line_to(cr, x + 8, y + 6);
        source(cr, hex(0x5A4A44));
        cairo_set_line_width(cr, 3);
        cairo_stroke(cr);
    }
    // head
    cairo_move_to(cr, 100, 150);
    cairo_curve_to(cr, 60, 120, 30, 150, 14, 176);
    cairo_curve_to(cr, 30, 196, 70, 206, 100, 196);
    cairo_close_path(cr);
    ink(cr, hex(0x8A7A70), 4);
    // The ear is drawn after the head, so it lies on top of the skull instead of behind it.
    ellipse(cr, 86, 130, 20, 22);
    ink(cr, hex(0xC89090), 3.5);
    ellipse(cr, 16, 176, 7, 6);
    inkFlat(cr, hex(0xE07080), 2);
    eye(cr, 56, 160, 7, hex(0xFF4020), true);
    teeth(cr, 24, 40, 186, 2, 10);
    for (int i = 0; i < 3; ++i) { // whiskers
        // The three whiskers share the root (28, 178) and fan out to (0, 166), (4, 178) and (8,
        // 190). They are collected in one path and stroked together after the loop.
        cairo_move_to(cr, 28, 178);
        cairo_line_to(cr, 0 + i * 4, 166 + i * 12);
    }
    source(cr, kInk);
    cairo_set_line_width(cr, 1.5);
    cairo_stroke(cr);
    for (int i = 0; i < 2; ++i) {
        ellipse(cr, 90 + i * 90, 226, 16, 8);
        ink(cr, hex(0xC89090), 3);
    }
}

// The wolf faces left. Tail and body are laid down first, then the head, the ruff that hides the
// join between them, and finally the front legs, which stand nearest to the viewer.
void wolf(cairo_t* cr) {
    footShadow(cr, 130, 240, 110, 14);
    Rgb fur = hex(0x6E7888), dark = hex(0x4A5262), belly = hex(0xC8CCD4);
    // tail
    cairo_move_to(cr, 196, 150);
    cairo_curve_to(cr, 240, 130, 256, 90, 246, 60);
    cairo_curve_to(cr, 236, 100, 220, 120, 192, 128);
    cairo_close_path(cr);
    ink(cr, dark, 4);
    // back legs and body
    cairo_move_to(cr, 70, 150);
    // One outline covers the back, the hind leg between x = 184 and 206, the underside, and a
    // front leg between x = 78 and 100. The front legs added at the end are painted largely over
    // that last part.
    cairo_curve_to(cr, 90, 110, 180, 110, 206, 140);
    cairo_curve_to(cr, 220, 170, 214, 200, 206, 236);
    cairo_line_to(cr, 184, 236);
    cairo_line_to(cr, 180, 196);
    cairo_curve_to(cr, 150, 200, 120, 198, 100, 190);
    cairo_line_to(cr, 100, 236);
    cairo_line_to(cr, 78, 236);
    cairo_close_path(cr);
    ink(cr, fur, 4);
    cairo_move_to(cr, 104, 190);
    cairo_curve_to(cr, 130, 198, 160, 198, 178, 194);
    source(cr, belly, 0.8);
    cairo_set_line_width(cr, 8);
    cairo_stroke(cr);
    // head with snout, open jaws
    cairo_move_to(cr, 110, 120);
    // The head is a single outline. The peaks at (30, 50) and (70, 40) are the ears, and the dent
    // from the muzzle in to (40, 112) and out again to (14, 124) is the open mouth.
    cairo_curve_to(cr, 90, 70, 60, 66, 40, 80);
    cairo_line_to(cr, 30, 50);
    cairo_line_to(cr, 58, 68);
    cairo_line_to(cr, 70, 40);
    cairo_line_to(cr, 80, 72);
    cairo_curve_to(cr, 60, 70, 20, 90, 6, 104);
    cairo_line_to(cr, 40, 112);
    cairo_line_to(cr, 14, 124);
    cairo_curve_to(cr, 40, 136, 80, 150, 110, 150);
    cairo_close_path(cr);
    ink(cr, fur, 4);
    // This wedge fills the dent left in the head outline and shares its inner corner, (40, 112).
    // If the jaw moves, both shapes must move, and so must the row of teeth, which hangs from y =
    // 104 over the wedge.
    cairo_move_to(cr, 10, 106);
    cairo_line_to(cr, 40, 112);
    cairo_line_to(cr, 16, 122);
    cairo_close_path(cr);
    inkFlat(cr, hex(0x8A1A2A), 2);
    teeth(cr, 14, 38, 104, 3, 7);
    ellipse(cr, 7, 102, 5, 4);
    inkFlat(cr, kInk, 1);
    eye(cr, 58, 88, 6, hex(0xFFD040), true);
    // ruff
    for (int i = 0; i < 5; ++i) {
        // Each tuft starts 4 units right of and 10 below the one before, from (96, 110) to (112,
        // 150), so the row runs down over the back edge of the head.
        cairo_move_to(cr, 96 + i * 4, 110 + i * 10);
        cairo_line_to(cr, 80 + i * 3, 130 + i * 8);
        cairo_line_to(cr, 104 + i * 4, 122 + i * 10);
        cairo_close_path(cr);
        inkFlat(cr, belly, 2);
    }
    // front legs
    for (int i = 0; i < 2; ++i) {
        // The first pass draws the far leg in the dark tone and the second the near leg in the fur
        // colour, so the near one overlaps where they meet. The paws are centred 4 units to the
        // left of the ends of the legs, towards the side the wolf faces.
        capsule(cr, 88 + i * 22, 160, 84 + i * 26, 230, 9);
        ink(cr, i ? fur : dark, 3.5);
        ellipse(cr, 80 + i * 26, 234, 13, 6);
        ink(cr, i ? fur : dark, 3);
    }
}

// The legs come first so that both body ellipses cover their inner ends. The abdomen follows, and
// the front of the body with eyes and fangs is painted over its lower part.
void spider(cairo_t* cr) {
    footShadow(cr, 130, 236, 120, 16);
    Rgb body = hex(0x3A2A3A), leg = hex(0x2A1E2A);
    for (int s = -1; s <= 1; s += 2)
        for (int i = 0; i < 4; ++i) {
            // Each leg is a bent line from hip to knee to foot. For the right side, i = 0 gives
            // (150, 140), (200, 70) and (230, 216), and i = 3 gives (150, 176), (224, 136) and
            // (248, 236). The first pair of feet is lifted 20 units off the ground line.
            double ay = 140 + i * 12, kx = 130 + s * (70 + i * 8), ky = 70 + i * 22;
            double fx = 130 + s * (100 + i * 6), fy = 236 - (i == 0 ? 20 : 0);
            cairo_move_to(cr, 130 + s * 20, ay);
            cairo_line_to(cr, kx, ky);
            cairo_line_to(cr, fx, fy);
            source(cr, kInk);
            cairo_set_line_width(cr, 11);
            // The knee is a tight bend, and a mitred corner on a line this thick could stick out
            // as a spike, so the join is rounded before either stroke.
            cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
            cairo_stroke_preserve(cr);
            source(cr, leg);
            cairo_set_line_width(cr, 6);
            cairo_stroke(cr);
            ellipse(cr, kx, ky, 5, 5);
            source(cr, hex(0xB03030));
            cairo_fill(cr);
        }
    ellipse(cr, 130, 110, 56, 48); // abdomen behind
    ink(cr, body, 4);
    cairo_move_to(cr, 130, 80);
    cairo_line_to(cr, 146, 104);
    cairo_line_to(cr, 130, 130);
    cairo_line_to(cr, 114, 104);
    cairo_close_path(cr);
    inkFlat(cr, hex(0xD03030), 2);
    ellipse(cr, 130, 170, 36, 30);
    ink(cr, shade(body, 1.2), 4);
    for (int i = 0; i < 4; ++i) {
        // The four eyes stand at x = 114, 125, 136 and 147. The outer two sit 4 units lower and
        // have size 4 instead of 6, which sets the row in a shallow arc.
        double ex = 114 + i * 11, ey = 160 + (i == 0 || i == 3 ? 4 : 0);
        eye(cr, ex, ey, i == 1 || i == 2 ? 6 : 4, hex(0xFF3030), true);
    }
    for (int s = -1; s <= 1; s += 2) { // fangs
        cairo_move_to(cr, 130 + s * 6, 190);
        cairo_curve_to(cr, 130 + s * 14, 200, 130 + s * 10, 212, 130 + s * 2, 216);
        // The s * 0 term puts the inner end of both fangs on the centre line at (130, 194), and
        // closing the path joins it back to the fang's root.
        cairo_curve_to(cr, 130 + s * 6, 206, 130 + s * 4, 200, 130 + s * 0, 194);
        cairo_close_path(cr);
        inkFlat(cr, hex(0xE8E0C8), 2);
    }
}

// Limbs and clothes are stacked so that each later shape hides a loose end: the tunic covers the
// tops of the legs, the fist covers the base of the dagger, and the head covers the inner part of
// the ears.
void goblin(cairo_t* cr) {
    footShadow(cr, 130, 240, 80, 12);
    Rgb skin = hex(0x7AB848), cloth = hex(0x7A5A3A);
    for (int s = -1; s <= 1; s += 2) { // legs
        capsule(cr, 130 + s * 18, 180, 130 + s * 26, 228, 10);
        ink(cr, skin, 3.5);
        ellipse(cr, 130 + s * 30, 234, 16, 7);
        ink(cr, shade(skin, 0.8), 3);
    }
    cairo_move_to(cr, 96, 120);
    cairo_curve_to(cr, 86, 160, 90, 190, 100, 196);
    cairo_line_to(cr, 160, 196);
    cairo_curve_to(cr, 170, 190, 174, 160, 164, 120);
    cairo_close_path(cr);
    ink(cr, cloth, 4);
    for (int i = 0; i < 5; ++i) { // ragged hem
        // Five triangles of width 12 span x = 100 to 160, the same as the tunic's bottom edge.
        // They start at y = 194, two units above that edge, so the rags overlap the cloth instead
        // of hanging below its outline.
        cairo_move_to(cr, 100 + i * 12, 194);
        cairo_line_to(cr, 106 + i * 12, 206);
        cairo_line_to(cr, 112 + i * 12, 194);
    }
    inkFlat(cr, cloth, 2);
    // dagger arm
    capsule(cr, 98, 130, 66, 170, 9);
    ink(cr, skin, 3.5);
    cairo_move_to(cr, 60, 168);
    cairo_line_to(cr, 40, 110);
    cairo_line_to(cr, 56, 112);
    cairo_line_to(cr, 70, 166);
    cairo_close_path(cr);
    ink(cr, hex(0xC8CCD0), 2.5, 1.4);
    // The fist goes on after the blade so that it hides the blade's lower end and seems to grip
    // it.
    ellipse(cr, 64, 170, 10, 10);
    ink(cr, skin, 3);
    capsule(cr, 162, 130, 184, 170, 9);
    ink(cr, skin, 3.5);
    // head: big ears, grin
    for (int s = -1; s <= 1; s += 2) {
        cairo_move_to(cr, 130 + s * 30, 78);
        cairo_line_to(cr, 130 + s * 96, 50);
        cairo_line_to(cr, 130 + s * 40, 104);
        cairo_close_path(cr);
        ink(cr, skin, 3.5);
        cairo_move_to(cr, 130 + s * 38, 82);
        // The inner ear is a smaller triangle inside the first, filled at 0.6 opacity and without
        // an ink outline, so the skin colour tints it.
        cairo_line_to(cr, 130 + s * 80, 60);
        cairo_line_to(cr, 130 + s * 42, 96);
        cairo_close_path(cr);
        source(cr, hex(0xC87A6A), 0.6);
        cairo_fill(cr);
    }
    ellipse(cr, 130, 86, 40, 36);
    ink(cr, skin, 4);
    eye(cr, 114, 80, 8, hex(0xFFE040), true);
    eye(cr, 146, 80, 8, hex(0xFFE040), true);
    // The closing line makes the flat upper lip. The mouth reaches down to y = 111 in the middle,
    // and the teeth begin at 103 with a length of 5, so their tips at 108 stay inside it.
    cairo_move_to(cr, 110, 102);
    cairo_curve_to(cr, 120, 114, 140, 114, 150, 102);
    cairo_close_path(cr);
    inkFlat(cr, hex(0x3A1A1A), 2.5);
    teeth(cr, 114, 146, 103, 4, 5);
    cairo_move_to(cr, 130, 84);
    cairo_line_to(cr, 124, 96);
    cairo_line_to(cr, 136, 96);
    source(cr, shade(skin, 0.6));
    cairo_set_line_width(cr, 2.5);
    cairo_stroke(cr);
}

void skeleton(cairo_t* cr) {
    footShadow(cr, 130, 246, 80, 12);
    Rgb bone = hex(0xEDE6D2);
    // Draws a bone with a knob 1.3 times its width at the second point, so the order of the
    // endpoints matters: pass the joint or hand last. A width of 5 gives a knob of radius 6.5. In
    // a limb of two bones, the second starts on the first one's knob and is painted over it.
    auto boneLine = [&](double x0, double y0, double x1, double y1, double w) {
        capsule(cr, x0, y0, x1, y1, w);
        ink(cr, bone, 3);
        ellipse(cr, x1, y1, w * 1.3, w * 1.3);
        ink(cr, bone, 2.5);
    };
    boneLine(116, 170, 106, 238, 5); // legs
    boneLine(144, 170, 154, 238, 5);
    ellipse(cr, 102, 242, 14, 6);
    ink(cr, bone, 2.5);
    ellipse(cr, 158, 242, 14, 6);
    ink(cr, bone, 2.5);
    // The pelvis is painted over the tops of the leg bones, which start at y = 170, and the spine
    // then runs down onto the pelvis.
    cairo_move_to(cr, 108, 160); // pelvis
    cairo_curve_to(cr, 110, 182, 150, 182, 152, 160);
    cairo_close_path(cr);
    ink(cr, bone, 3);
    boneLine(130, 96, 130, 162, 5); // spine
    for (int i = 0; i < 4; ++i) {   // ribs
        // The ribs get shorter towards the waist: w is 30, 27, 24 and 21 at y = 108, 120, 132 and
        // 144. Each pass puts the left and right rib in one path and strokes it 8 wide in ink,
        // then 4 wide in bone, leaving a 2-unit outline.
        double y = 108 + i * 12, w = 30 - i * 3;
        cairo_move_to(cr, 130, y);
        cairo_curve_to(cr, 130 - w, y - 4, 130 - w, y + 8, 130 - w * 0.6, y + 10);
        cairo_move_to(cr, 130, y);
        cairo_curve_to(cr, 130 + w, y - 4, 130 + w, y + 8, 130 + w * 0.6, y + 10);
        source(cr, kInk);
        cairo_set_line_width(cr, 8);
        cairo_stroke_preserve(cr);
        source(cr, bone);
        cairo_set_line_width(cr, 4);
        cairo_stroke(cr);
    }
    boneLine(104, 102, 80, 150, 4.5); // arms
    boneLine(80, 150, 70, 184, 4);
    boneLine(156, 102, 186, 140, 4.5);
    boneLine(186, 140, 196, 110, 4);
    // rusty sword raised
    cairo_save(cr);
    // The origin moves to the raised hand at (196, 110), so the sword can be drawn upright with
    // its blade along negative y. A positive angle turns clockwise on this downward axis and leans
    // the blade to the right; its tip ends near (233, 8). The matching cairo_restore is needed, or
    // the shield and skull would be drawn in the sword's tilted coordinates.
    cairo_translate(cr, 196, 110);
    cairo_rotate(cr, 0.35);
    cairo_move_to(cr, -5, 0);
    cairo_line_to(cr, -5, -96);
    cairo_line_to(cr, 0, -108);
    cairo_line_to(cr, 5, -96);
    cairo_line_to(cr, 5, 0);
    cairo_close_path(cr);
    ink(cr, hex(0xA89070), 2.5, 1.2);
    cairo_rectangle(cr, -14, -4, 28, 6);
    ink(cr, hex(0x5A4A3A), 2);
    cairo_restore(cr);
    // round shield on the other arm
    ellipse(cr, 70, 176, 28, 30);
    // The shield is painted after the arm bones and hides the hand and much of the forearm behind
    // it.
    ink(cr, hex(0x6A4A30), 3.5);
    ellipse(cr, 70, 176, 8, 8);
    ink(cr, hex(0xA8A8A8), 2.5);
    // skull
    cairo_move_to(cr, 100, 66);
    cairo_curve_to(cr, 96, 20, 164, 20, 160, 66);
    cairo_curve_to(cr, 160, 80, 152, 84, 150, 94);
    cairo_line_to(cr, 110, 94);
    cairo_curve_to(cr, 108, 84, 100, 80, 100, 66);
    cairo_close_path(cr);
    ink(cr, bone, 3.5);
    ellipse(cr, 116, 62, 10, 11);
    source(cr, kInk);
    cairo_fill(cr);
    ellipse(cr, 144, 62, 10, 11);
    source(cr, kInk);
    cairo_fill(cr);
    // The glow has to follow the black socket fills, otherwise they would paint it out.
    glow(cr, 116, 63, 7, hex(0x60E0FF), 0.9);
    glow(cr, 144, 63, 7, hex(0x60E0FF), 0.9);
    cairo_move_to(cr, 130, 72);
    cairo_line_to(cr, 125, 82);
    cairo_line_to(cr, 135, 82);
    cairo_close_path(cr);
    source(cr, kInk);
    cairo_fill(cr);
    for (int i = 0; i < 5; ++i) {
        cairo_move_to(cr, 114 + i * 8, 86);
        cairo_line_to(cr, 114 + i * 8, 94);
    }
    // No colour is set for the tooth gaps: the ink source chosen for the nose is still current,
    // because cairo_fill leaves the source alone. A new coloured shape placed in between would
    // change the colour of these lines.
    cairo_set_line_width(cr, 2);
    cairo_stroke(cr);
}

// The orc is layered from the legs upward: the torso covers the tops of the legs, the belt the
// lower ends of the harness, and the head goes on near the end, over the chest.
void orc(cairo_t* cr) {
    footShadow(cr, 130, 246, 100, 13);
    Rgb skin = hex(0x5E8A3E), armour = hex(0x5A4A3A), metal = hex(0x8A8E96);
    for (int s = -1; s <= 1; s += 2) {
        // The subtracted half width centres each rectangle on its leg. The left trouser leg spans
        // x = 92 to 120 and its boot 89 to 123, so the boot is 3 units wider on each side; it also
        // starts 8 units above the trouser's end to hide the seam.
        cairo_rectangle(cr, 130 + s * 24 - 14, 180, 28, 50);
        ink(cr, hex(0x4A3A2A), 3.5);
        cairo_rectangle(cr, 130 + s * 24 - 17, 222, 34, 20);
        ink(cr, metal, 3.5);
    }
    // massive torso
    cairo_move_to(cr, 70, 100);
    cairo_curve_to(cr, 60, 140, 80, 180, 90, 190);
    cairo_line_to(cr, 170, 190);
    cairo_curve_to(cr, 180, 180, 200, 140, 190, 100);
    cairo_curve_to(cr, 160, 86, 100, 86, 70, 100);
    cairo_close_path(cr);
    ink(cr, skin, 4);
    cairo_move_to(cr, 90, 120); // leather harness
    cairo_line_to(cr, 170, 180);
    cairo_move_to(cr, 170, 120);
    cairo_line_to(cr, 90, 180);
    source(cr, armour);
    cairo_set_line_width(cr, 12);
    cairo_stroke(cr);
    cairo_rectangle(cr, 84, 176, 92, 18);
    ink(cr, armour, 3);
    for (int s = -1; s <= 1; s += 2) { // spiked pauldrons
        ellipse(cr, 130 + s * 62, 104, 26, 20);
        ink(cr, metal, 3.5, 1.3);
        for (int k = 0; k < 3; ++k) {
            // The spikes stand at x = 178, 190 and 202 on the right and mirrored at 82, 70 and 58
            // on the left. Their bases at y = 90 lie below the top of the pauldron at 84, so they
            // seem to grow out of the metal.
            double sx = 130 + s * (48 + k * 12);
            cairo_move_to(cr, sx - 5, 90);
            cairo_line_to(cr, sx, 72);
            cairo_line_to(cr, sx + 5, 90);
            cairo_close_path(cr);
            inkFlat(cr, hex(0xD8D8D8), 2);
        }
    }
    // arms: cleaver on the left side of the picture
    capsule(cr, 70, 112, 50, 170, 15);
    ink(cr, skin, 4);
    capsule(cr, 190, 112, 212, 168, 15);
    ink(cr, skin, 4);
    cairo_save(cr);
    // The cleaver is drawn upright around the gripping hand and then tilted as a whole, so haft
    // and blade keep their fit whatever the angle. The fists are painted after the restore and
    // cover the grip.
    cairo_translate(cr, 52, 172);
    cairo_rotate(cr, 0.12);
    cairo_rectangle(cr, -5, -120, 10, 130);
    ink(cr, hex(0x5A3A20), 3);
    cairo_move_to(cr, 0, -126);
    cairo_curve_to(cr, -50, -120, -60, -70, -44, -48);
    cairo_line_to(cr, 0, -62);
    cairo_close_path(cr);
    ink(cr, metal, 3, 1.4);
    cairo_restore(cr);
    ellipse(cr, 48, 172, 15, 14);
    ink(cr, skin, 3.5);
    ellipse(cr, 214, 170, 15, 14);
    ink(cr, skin, 3.5);
    // head low between the shoulders
    cairo_move_to(cr, 98, 60);
    cairo_curve_to(cr, 94, 16, 166, 16, 162, 60);
    cairo_curve_to(cr, 170, 90, 150, 104, 130, 104);
    cairo_curve_to(cr, 110, 104, 90, 90, 98, 60);
    cairo_close_path(cr);
    ink(cr, skin, 4);
    // Each brow drops 8 units towards the nose, from y = 50 to 58, which gives the scowl.
    cairo_move_to(cr, 104, 50);
    cairo_line_to(cr, 124, 58);
    cairo_move_to(cr, 156, 50);
    cairo_line_to(cr, 136, 58);
    source(cr, kInk);
    cairo_set_line_width(cr, 5);
    cairo_stroke(cr);
    eye(cr, 116, 64, 6, hex(0xFF4020), true);
    eye(cr, 144, 64, 6, hex(0xFF4020), true);
    cairo_move_to(cr, 112, 88);
    cairo_curve_to(cr, 124, 84, 136, 84, 148, 88);
    source(cr, kInk);
    cairo_set_line_width(cr, 3);
    cairo_stroke(cr);
    for (int s = -1; s <= 1; s += 2) { // tusks
        // The tusks come after the mouth line and cover parts of it. Their bases are at y = 90 and
        // their tips at 70, so unlike the shapes made by teeth they point up.
        cairo_move_to(cr, 130 + s * 12, 90);
        cairo_line_to(cr, 130 + s * 16, 70);
        cairo_line_to(cr, 130 + s * 20, 90);
        cairo_close_path(cr);
        inkFlat(cr, hex(0xF4EEDA), 2);
    }
}

void golem(cairo_t* cr) {
    footShadow(cr, 130, 248, 110, 12);
    Rgb stone = hex(0x8A8478), moss = hex(0x5A8A3A), rune = hex(0x40E0FF);
    // Draws one rough block centred on (x, y) and turned by rot radians. The corners are pulled in
    // by 3 or 4 units, so no block is a true rectangle: 40 by 46 gives the corners (-16, -23),
    // (20, -20), (17, 23) and (-20, 19) before the turn.
    auto slab = [&](double x, double y, double w, double h, double rot) {
        cairo_save(cr);
        cairo_translate(cr, x, y);
        cairo_rotate(cr, rot);
        cairo_move_to(cr, -w / 2 + 4, -h / 2);
        cairo_line_to(cr, w / 2, -h / 2 + 3);
        cairo_line_to(cr, w / 2 - 3, h / 2);
        cairo_line_to(cr, -w / 2, h / 2 - 4);
        cairo_close_path(cr);
        // Cairo does not save or restore the path along with the graphics state, so the turned
        // outline survives this call. Inking afterwards means that the pen and the colouring work
        // in the normal design coordinates and not in the rotated ones.
        cairo_restore(cr);
        ink(cr, stone, 4, 1.2);
    };
    // dark rubble core that binds the slabs into one body
    cairo_move_to(cr, 70, 90);
    // This shape must come before the slabs: it shows as dark rubble through the gaps between
    // them.
    cairo_curve_to(cr, 110, 70, 150, 70, 190, 90);
    cairo_curve_to(cr, 240, 120, 240, 200, 226, 228);
    cairo_line_to(cr, 190, 240);
    cairo_line_to(cr, 70, 240);
    cairo_line_to(cr, 34, 228);
    cairo_curve_to(cr, 20, 200, 20, 120, 70, 90);
    cairo_close_path(cr);
    ink(cr, hex(0x3A3630), 4, 0.6);
    // Apart from the chest and head, the slabs come in pairs mirrored around x = 130 with opposite
    // angles, such as 60 and 200 with -0.2 and 0.2. Later slabs overlap earlier ones, so their
    // order decides which stone lies in front.
    slab(100, 222, 40, 46, 0.04); // legs
    slab(160, 222, 40, 46, -0.04);
    slab(130, 140, 120, 96, 0);  // chest
    slab(60, 110, 44, 40, -0.2); // shoulders and fists
    slab(200, 110, 44, 40, 0.2);
    slab(44, 160, 36, 50, 0.1);
    slab(216, 160, 36, 50, -0.1);
    slab(40, 210, 50, 40, 0.05);
    slab(220, 210, 50, 40, -0.05);
    slab(130, 68, 56, 44, 0); // head
    // moss patches
    ellipse(cr, 100, 100, 20, 8);
    source(cr, moss, 0.9);
    cairo_fill(cr);
    ellipse(cr, 200, 94, 14, 6);
    // The second patch reuses the moss colour and opacity set for the first.
    cairo_fill(cr);
    // glowing rune cracks
    glow(cr, 130, 140, 40, rune, 0.5);
    // The second cairo_move_to returns to (126, 136), a point already on the first crack, so the
    // other line branches off it. The halo is painted first to keep the bright lines on top.
    cairo_move_to(cr, 110, 120);
    cairo_line_to(cr, 126, 136);
    cairo_line_to(cr, 118, 150);
    cairo_line_to(cr, 136, 166);
    cairo_move_to(cr, 126, 136);
    cairo_line_to(cr, 148, 126);
    cairo_line_to(cr, 152, 150);
    source(cr, rune);
    cairo_set_line_width(cr, 4);
    cairo_stroke(cr);
    eye(cr, 118, 66, 6, rune, true);
    eye(cr, 142, 66, 6, rune, true);
}

// The halo is painted first, so it surrounds the cloak from behind. There is no foot shadow, which
// leaves the figure hovering.
void wraith(cairo_t* cr) {
    glow(cr, 130, 140, 130, hex(0x6040A0), 0.35);
    Rgb cloak = hex(0x2A2438);
    // tattered cloak
    cairo_move_to(cr, 130, 20);
    cairo_curve_to(cr, 190, 20, 210, 90, 214, 140);
    cairo_curve_to(cr, 220, 190, 240, 220, 236, 250);
    // The hem points run from right to left and alternate between high and low to make the rags.
    // The cloak outline arrives from the right at (236, 250) and goes on up the left side from the
    // last point, so reordering the list would make the outline cross itself.
    const double hem[][2] = {{210, 228}, {196, 252}, {176, 224}, {156, 256}, {138, 226},
                             {118, 254}, {100, 224}, {80, 252},  {62, 226},  {40, 250}};
    for (auto& p : hem)
        cairo_line_to(cr, p[0], p[1]);
    cairo_curve_to(cr, 30, 210, 44, 180, 46, 140);
    cairo_curve_to(cr, 50, 90, 70, 20, 130, 20);
    cairo_close_path(cr);
    ink(cr, cloak, 4, 1.3);
    // skeletal hands reaching out
    for (int s = -1; s <= 1; s += 2) {
        cairo_move_to(cr, 130 + s * 60, 140);
        // Sleeve and fingers use the double stroke, a wide one in ink and a narrower one in
        // colour. Here 22 and 16 leave 3 units of outline on each side of the sleeve.
        cairo_curve_to(cr, 130 + s * 90, 130, 130 + s * 110, 120, 130 + s * 118, 100);
        source(cr, kInk);
        cairo_set_line_width(cr, 22);
        cairo_stroke_preserve(cr);
        source(cr, shade(cloak, 1.2));
        cairo_set_line_width(cr, 16);
        cairo_stroke(cr);
        for (int f = 0; f < 3; ++f) {
            cairo_move_to(cr, 130 + s * 118, 100);
            // The three fingers spread from the wrist: on the right their tips are at (242, 76),
            // (250, 80) and (258, 84). The last one almost reaches the edge of the 260-unit
            // design, so there is little room to lengthen it.
            cairo_line_to(cr, 130 + s * (112 + f * 8), 76 + f * 4);
        }
        source(cr, kInk);
        cairo_set_line_width(cr, 6);
        cairo_stroke_preserve(cr);
        source(cr, hex(0xD8D4C8));
        cairo_set_line_width(cr, 3);
        cairo_stroke(cr);
    }
    // dark hood opening
    cairo_move_to(cr, 96, 100);
    cairo_curve_to(cr, 92, 50, 168, 50, 164, 100);
    cairo_curve_to(cr, 150, 116, 110, 116, 96, 100);
    cairo_close_path(cr);
    inkFlat(cr, hex(0x0A0810), 3);
    eye(cr, 116, 86, 7, hex(0x80FFD0), true);
    eye(cr, 144, 86, 7, hex(0x80FFD0), true);
    // wisps
    for (int i = 0; i < 6; ++i)
        glow(cr, 60 + i * 28, 236 + (i % 2) * 8, 14, hex(0x9080FF), 0.6);
}

// The head is painted after the body and lies within its upper part, which gives the hunched look.
// The body likewise hides the tops of the legs, and the hands go on after the club so that the
// right one closes around its handle.
void troll(cairo_t* cr) {
    footShadow(cr, 130, 250, 120, 10);
    Rgb skin = hex(0x6A8A8A), belly = hex(0x9AAA9A), cloth = hex(0x6A5030);
    for (int s = -1; s <= 1; s += 2) { // stumpy legs
        capsule(cr, 130 + s * 34, 196, 130 + s * 40, 236, 20);
        ink(cr, skin, 4);
        ellipse(cr, 130 + s * 44, 244, 28, 10);
        ink(cr, shade(skin, 0.85), 3.5);
    }
    // hunched body
    cairo_move_to(cr, 40, 130);
    cairo_curve_to(cr, 40, 60, 220, 50, 224, 130);
    cairo_curve_to(cr, 226, 190, 200, 214, 130, 214);
    cairo_curve_to(cr, 60, 214, 38, 190, 40, 130);
    cairo_close_path(cr);
    ink(cr, skin, 4.5);
    ellipse(cr, 130, 166, 56, 40);
    source(cr, belly, 0.85);
    cairo_fill(cr);
    cairo_move_to(cr, 76, 196); // loincloth
    cairo_line_to(cr, 184, 196);
    cairo_line_to(cr, 170, 226);
    cairo_line_to(cr, 90, 226);
    cairo_close_path(cr);
    ink(cr, cloth, 3.5);
    // long arms, club dragging
    capsule(cr, 50, 110, 24, 200, 16);
    ink(cr, skin, 4);
    capsule(cr, 212, 110, 236, 190, 16);
    ink(cr, skin, 4);
    cairo_move_to(cr, 240, 192);
    cairo_curve_to(cr, 250, 150, 256, 100, 250, 40);
    cairo_curve_to(cr, 232, 40, 214, 80, 224, 190);
    cairo_close_path(cr);
    ink(cr, hex(0x7A5230), 4);
    for (int k = 0; k < 4; ++k) { // nails in the club
        // The remainder of k moves every second nail 6 units to the right, giving a zigzag at x =
        // 236 and 242 with y = 60, 82, 104 and 126.
        ellipse(cr, 236 + (k % 2) * 6, 60 + k * 22, 3, 3);
        inkFlat(cr, hex(0xC8C8C8), 1.5);
    }
    ellipse(cr, 24, 204, 18, 16);
    ink(cr, skin, 4);
    ellipse(cr, 234, 192, 18, 16);
    ink(cr, skin, 4);
    // small head sunk in front, big nose, tusks
    ellipse(cr, 130, 82, 40, 34);
    ink(cr, skin, 4);
    cairo_move_to(cr, 130, 78);
    // The nose outline returns to its starting point at (130, 78), so it needs no closing call.
    cairo_curve_to(cr, 150, 84, 150, 104, 130, 104);
    cairo_curve_to(cr, 110, 104, 112, 86, 130, 78);
    ink(cr, shade(skin, 1.1), 3);
    eye(cr, 112, 72, 6, hex(0xFFB020), true);
    eye(cr, 148, 72, 6, hex(0xFFB020), true);
    cairo_move_to(cr, 102, 64);
    cairo_line_to(cr, 122, 68);
    cairo_move_to(cr, 158, 64);
    cairo_line_to(cr, 138, 68);
    source(cr, kInk);
    cairo_set_line_width(cr, 4);
    cairo_stroke(cr);
    for (int s = -1; s <= 1; s += 2) {
        cairo_move_to(cr, 130 + s * 16, 108);
        cairo_line_to(cr, 130 + s * 22, 90);
        cairo_line_to(cr, 130 + s * 26, 108);
        cairo_close_path(cr);
        inkFlat(cr, hex(0xF0E6CC), 2);
    }
    // shaggy hair
    for (int i = 0; i < 7; ++i) {
        double x = 100 + i * 10;
        cairo_move_to(cr, x, 56);
        // The tips alternate between y = 34 and 26 for an uneven mop. Seven tufts of width 10
        // cover x = 100 to 170 and are inked together after the loop.
        cairo_line_to(cr, x + 4, 34 - (i % 2) * 8);
        cairo_line_to(cr, x + 10, 56);
    }
    inkFlat(cr, hex(0x3A4A3A), 2.5);
}

// The dragon is built from back to front: halo, wings, tail, body, forelegs, neck, horns, head,
// and then the fire. Wings are mirrored around x = 140, while the forelegs use x = 142, so the two
// centres should not be mixed up when moving parts.
void dragon(cairo_t* cr) {
    Rgb scale = hex(0xB8302A), belly = hex(0xE8B860), wing = hex(0x7A1E24);
    glow(cr, 60, 100, 70, hex(0xFF8020), 0.35);
    // wings
    for (int s = -1; s <= 1; s += 2) {
        double bx = 140 + s * 20;
        cairo_move_to(cr, bx, 110);
        cairo_line_to(cr, 140 + s * 110, 8);
        cairo_curve_to(cr, 140 + s * 114, 50, 140 + s * 120, 90, 140 + s * 118, 130);
        cairo_curve_to(cr, 140 + s * 100, 118, 140 + s * 92, 126, 140 + s * 88, 146);
        cairo_curve_to(cr, 140 + s * 72, 130, 140 + s * 60, 136, 140 + s * 54, 152);
        cairo_curve_to(cr, 140 + s * 44, 140, 140 + s * 34, 140, bx, 150);
        cairo_close_path(cr);
        ink(cr, wing, 4);
        for (int k = 0; k < 3; ++k) {
            // These are the exact lower points of the wing outline above, at offsets 118, 88 and
            // 54, and each rib joins one of them to the wingtip. A change to the outline has to be
            // repeated here.
            double ex[] = {118, 88, 54}, ey[] = {130, 146, 152};
            cairo_move_to(cr, 140 + s * 110, 8);
            cairo_line_to(cr, 140 + s * ex[k], ey[k]);
        }
        source(cr, shade(wing, 0.6));
        cairo_set_line_width(cr, 3);
        cairo_stroke(cr);
    }
    // tail curling round the front
    cairo_move_to(cr, 190, 220);
    // The tail's root lies inside the body outline that follows, which covers it and leaves the
    // loop in front of the feet visible.
    cairo_curve_to(cr, 240, 220, 256, 240, 220, 250);
    cairo_curve_to(cr, 160, 258, 90, 250, 70, 240);
    cairo_curve_to(cr, 110, 238, 160, 236, 180, 200);
    cairo_close_path(cr);
    ink(cr, scale, 4);
    // body sitting upright
    cairo_move_to(cr, 100, 120);
    cairo_curve_to(cr, 80, 160, 90, 230, 140, 236);
    cairo_curve_to(cr, 190, 236, 206, 180, 186, 120);
    cairo_curve_to(cr, 170, 100, 120, 100, 100, 120);
    cairo_close_path(cr);
    ink(cr, scale, 4);
    cairo_move_to(cr, 118, 130);
    cairo_curve_to(cr, 108, 170, 116, 220, 142, 226);
    cairo_curve_to(cr, 168, 220, 176, 170, 166, 130);
    cairo_close_path(cr);
    ink(cr, belly, 3);
    for (int i = 0; i < 6; ++i) {
        // Each line of the belly is 14 units below the last and shorter by half a unit at both
        // ends: the first runs from x = 118 to 168 and the sixth from 120.5 to 165.5.
        cairo_move_to(cr, 118 + i * 0.5, 140 + i * 14);
        cairo_line_to(cr, 168 - i * 0.5, 140 + i * 14);
    }
    source(cr, shade(belly, 0.7));
    cairo_set_line_width(cr, 2);
    cairo_stroke(cr);
    // claws
    for (int s = -1; s <= 1; s += 2) {
        capsule(cr, 142 + s * 44, 150, 142 + s * 30, 190, 12);
        ink(cr, scale, 3.5);
        for (int k = 0; k < 3; ++k) {
            // The -8, -6 and -4 are the left corner, tip and right corner of a claw 4 units wide,
            // and k moves it on by 8. On the right foot the claws start at x = 164, 172 and 180.
            // Their bases at y = 198 overlap the rounded end of the leg.
            cairo_move_to(cr, 142 + s * 30 - 8 + k * 8, 198);
            cairo_line_to(cr, 142 + s * 30 - 6 + k * 8, 210);
            cairo_line_to(cr, 142 + s * 30 - 4 + k * 8, 198);
        }
        inkFlat(cr, hex(0xF0E8D8), 1.5);
    }
    // neck and head turned to the left, breathing fire
    cairo_move_to(cr, 120, 124);
    cairo_curve_to(cr, 110, 90, 104, 76, 96, 66);
    cairo_line_to(cr, 130, 56);
    cairo_curve_to(cr, 140, 80, 150, 100, 170, 118);
    cairo_close_path(cr);
    ink(cr, scale, 4);
    for (int s = 0; s < 2; ++s) { // horns
        // Here s is 0 or 1 and shifts the shape instead of mirroring it, since the head is seen
        // from the side: both horns sweep back to the right, with tips at (140, 12) and (162, 12).
        // They come before the head, which hides their roots.
        cairo_move_to(cr, 106 + s * 16, 46);
        cairo_curve_to(cr, 110 + s * 20, 26, 124 + s * 24, 16, 140 + s * 22, 12);
        cairo_curve_to(cr, 126 + s * 18, 26, 120 + s * 16, 40, 118 + s * 14, 52);
        cairo_close_path(cr);
        ink(cr, hex(0xEDE2C8), 3);
    }
    cairo_move_to(cr, 136, 60);
    cairo_curve_to(cr, 130, 30, 100, 30, 80, 44);
    cairo_line_to(cr, 40, 58);
    cairo_curve_to(cr, 34, 66, 38, 74, 46, 76);
    cairo_line_to(cr, 84, 80);
    cairo_curve_to(cr, 110, 84, 132, 80, 136, 60);
    cairo_close_path(cr);
    ink(cr, scale, 4);
    teeth(cr, 48, 80, 74, 4, 6);
    eye(cr, 96, 52, 7, hex(0xFFE040), true);
    ellipse(cr, 46, 60, 4, 3);
    inkFlat(cr, kInk, 1);
    // fire pouring down from the jaws
    glow(cr, 30, 120, 60, hex(0xFF7010), 0.7);
    const Rgb flame[] = {hex(0xE83A10), hex(0xFF9020), hex(0xFFE070)};
    // The flames are stacked from the largest, dark red, to the smallest, pale yellow, so each new
    // one leaves a rim of the last visible. All leave the jaws at (44, 72), and their tips rise
    // from y = 170 to 140 to 110. Drawing them in the opposite order would bury the bright core.
    for (int k = 0; k < 3; ++k) {
        double t = k * 0.28;
        cairo_move_to(cr, 44, 72);
        cairo_curve_to(cr, 20 + k * 4, 70 + k * 4, 2 + k * 6, 90, 4 + k * 8, 120 + k * 6 - t * 40);
        cairo_curve_to(cr, 10 + k * 8, 150 - k * 16, 30 + k * 6, 156 - k * 20, 36 + k * 4,
                       170 - k * 30);
        cairo_curve_to(cr, 50, 140 - k * 12, 40 + k * 2, 110, 50, 78);
        cairo_close_path(cr);
        source(cr, flame[k], 0.95);
        cairo_fill(cr);
    }
    // back spikes
    for (int i = 0; i < 5; ++i) {
        // The dragon faces left, so its back is the right edge of the body. The spikes step down
        // along it from (174, 120) to (190, 200), pointing outward to the right.
        double x = 174 + i * 4, y = 120 + i * 20;
        cairo_move_to(cr, x, y);
        cairo_line_to(cr, x + 16, y + 6);
        cairo_line_to(cr, x + 2, y + 14);
        cairo_close_path(cr);
        inkFlat(cr, hex(0xEDE2C8), 2);
    }
}

} // namespace

// Registers one job per monster through add. A job creates a surface of the right size, maps the
// 260-unit design onto it, runs the drawing function and writes a PNG below root.
void addMonsterJobs(const std::string& root, const AddJob& add) {
    struct M {
        // Serves both as the last part of the job's name and as the file name of the picture, so
        // renaming an entry also moves its output.
        const char* name;
        Draw draw;
        // Used as the picture's width. The height follows from the band, and since no band in the
        // table is taller than 260 units, the width is never the shorter side.
        int size;           // longest side in pixels: grows with menace
        // Whatever a figure paints above top or below bottom falls outside the surface and is cut
        // off, so a portrait that grows taller needs its band widened too. bottom must be greater
        // than top to give a positive height.
        double top, bottom; // the band of the 260-unit design the figure fills
    };
    const std::vector<M> ms = {
        {"slime", slime, 150, 40, 260},      {"bat", bat, 164, 40, 200},
        {"rat", rat, 172, 70, 250},          {"wolf", wolf, 186, 30, 260},
        {"spider", spider, 196, 40, 250},    {"goblin", goblin, 204, 30, 260},
        {"skeleton", skeleton, 216, 0, 260}, {"orc", orc, 230, 0, 260},
        {"golem", golem, 240, 20, 260},      {"wraith", wraith, 246, 0, 260},
        {"troll", troll, 254, 20, 260},      {"dragon", dragon, 260, 0, 260}};
    for (const auto& m : ms) {
        // root and m are captured by value, so a job can still run after this function has
        // returned and its table is gone.
        add(std::string("monsters/") + m.name, [root, m] {
            double k = m.size / 260.0;
            // Only the band's height is turned into pixels, rounded to the nearest whole one. For
            // the bat, k is 164 / 260, about 0.631, and the 160-unit band becomes 100.9, so the
            // picture is 164 by 101.
            auto s = makeSurface(m.size, static_cast<int>(std::lround((m.bottom - m.top) * k)));
            auto c = makeCtx(s);
            cairo_scale(c.get(), k, k);
            // Because the scale is set first, this shift is measured in design units. The bat's
            // top of 40 moves up by about 25 pixels and lands on the upper edge. With the two
            // calls swapped it would move by 40 pixels and lose part of the figure.
            cairo_translate(c.get(), 0, -m.top);
            m.draw(c.get());
            writePng(s, root + "/server/pics/monsters/" + m.name + ".png");
        });
    }
}

} // namespace art
