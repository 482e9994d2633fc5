// The toolkit's paint pass: one complete frame of the app window, drawn whole into the
// draw buffer (scene, then the overlays: focus ring, popup menu, dialog, tooltip), with
// the text marked keep-opaque on a translucent window, then presented by the canvas host,
// which sends only the words that changed.
#pragma once

void tk_paint();
void tk_draw_focus_ring();
void tk_mark_text_alpha();
