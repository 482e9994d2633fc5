// Registers the GPU backend with the layers below it: the canvas's GPU hooks and the
// text subsystem's GPU drawing closure. Until this runs every canvas draws on the CPU,
// whatever its GPU field holds. Nothing in the product calls it; a host that attaches
// GPU contexts does, once.
#pragma once

void gpu_install();
