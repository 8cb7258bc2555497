#pragma once
// The Pango context every text field lays out with: one per process, on the loop's thread.
// Metrics are not hinted, so widths scale with the field and do not depend on the screen.
typedef struct _PangoContext PangoContext;

namespace engine {
PangoContext* sharedPangoContext();
} // namespace engine
