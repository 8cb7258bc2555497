#pragma once
// The Pango context every text field lays out with: one per process, on the loop's thread.
// Metrics are not hinted, so widths scale with the field and do not depend on the screen.
typedef struct _PangoContext PangoContext;

namespace engine::pangoref {
PangoContext* sharedPangoContext();

// Makes the shared context on a thread of its own and lays out a line of CJK text with it, so
// that reading the font configuration and opening the default faces (a hundred milliseconds or
// more the first time) overlaps the start-up's file loading instead of stalling the first frame
// that shows text. sharedPangoContext() waits for it if it is still running; the context is used
// by the loop's thread only after that. Calling it again, or after the context exists, does
// nothing.
void prepareFontsInBackground();
} // namespace engine::pangoref
