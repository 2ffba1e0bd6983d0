// Hands every snapshot moment of the show to the page, which lists them for checks against native runs.
#pragma once

#include "offscreen/snapshot_moments.h"

namespace outro {

class PageSnapshots final : public SnapshotMoments {
 protected:
  // The picture as the native snapshot's PNG holds it (palette indices at native size, default
  // blink phases) and, on the text screen, the rows as the snapshot's .txt holds them.
  void take(const Vga& vga, const std::string& name) override;
};

}  // namespace outro
