// Bands of rows between the rectangles' edges, each band's spans merged, equal bands joined.
#include "pipeline/rect_union.h"

#include <algorithm>
#include <utility>

namespace outro {

void make_disjoint(std::vector<PixelRect>& rects) {
  std::erase_if(rects, [](const PixelRect& r) { return r.empty(); });
  if (rects.size() < 2) return;
  std::vector<int> edges;
  for (const PixelRect& r : rects) edges.insert(edges.end(), {r.y, r.y + r.height});
  std::sort(edges.begin(), edges.end());
  edges.erase(std::unique(edges.begin(), edges.end()), edges.end());

  std::vector<PixelRect> result;
  std::vector<std::pair<int, int>> spans, last_spans;  // [x0, x1) of the band, and of the band above
  std::size_t last_band = 0;                           // where the band above's rectangles start in result
  for (std::size_t e = 0; e + 1 < edges.size(); ++e) {
    const int y0 = edges[e], y1 = edges[e + 1];
    spans.clear();
    for (const PixelRect& r : rects) {
      if (r.y <= y0 && r.y + r.height >= y1) spans.emplace_back(r.x, r.x + r.width);
    }
    std::sort(spans.begin(), spans.end());
    std::size_t merged = 0;
    for (const auto& span : spans) {
      if (merged > 0 && span.first <= spans[merged - 1].second) {
        spans[merged - 1].second = std::max(spans[merged - 1].second, span.second);
      } else {
        spans[merged++] = span;
      }
    }
    spans.resize(merged);
    if (!spans.empty() && spans == last_spans) {
      for (std::size_t i = last_band; i < result.size(); ++i) result[i].height += y1 - y0;
    } else {
      last_band = result.size();
      for (const auto& [x0, x1] : spans) result.push_back({x0, y0, x1 - x0, y1 - y0});
    }
    std::swap(spans, last_spans);
  }
  rects.assign(result.begin(), result.end());  // the caller's vector keeps its storage
}

}  // namespace outro
