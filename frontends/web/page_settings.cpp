// URL parameters read by the same readers as the environment settings of the native program.
#include "frontends/web/page_settings.h"

#include <algorithm>

#include "frontends/web/page_bridge.h"
#include "host/show_settings.h"
#include "pipeline/looks.h"

namespace outro {

HostResult<PageSettings> read_page_settings() {
  PageSettings settings;
  if (const auto text = page::parameter("ticks")) {
    auto ticks = read_start_ticks(*text, SettingSource::url);
    if (!ticks) return ticks.error();
    settings.start_ticks = *ticks;
  }
  if (const auto text = page::parameter("speed")) {
    auto speed = read_speed(*text, SettingSource::url);
    if (!speed) return speed.error();
    settings.stores_per_second = *speed;
  }
  if (const auto text = page::parameter("loop")) {
    auto loop = read_on_off(kLoopSetting, *text, SettingSource::url);
    if (!loop) return loop.error();
    settings.loop = *loop;
  }
  if (const auto text = page::parameter(kCrtSetting.parameter.data())) {
    auto crt = read_on_off(kCrtSetting, *text, SettingSource::url);
    if (!crt) return crt.error();
    settings.look = *crt ? Look::crt : Look::sharp;
  }
  if (const auto text = page::parameter(kLookSetting.parameter.data())) {  // wins over ?crt=
    auto look = read_word(kLookSetting, kLooks, *text, SettingSource::url);
    if (!look) return look.error();
    settings.look = *look;
  }
  if (const auto text = page::parameter(kMonitorSetting.parameter.data())) {
    auto monitor = read_word(kMonitorSetting, kMonitorWords, *text, SettingSource::url);
    if (!monitor) return monitor.error();
    settings.monitor = *monitor;
  }
  if (const auto text = page::parameter(kScaleSetting.parameter.data())) {
    // Looked up here rather than by read_word: its result type would weigh on the page's program.
    const auto rule = std::find_if(kScaleRuleWords.begin(), kScaleRuleWords.end(),
                                   [&](const ScaleRuleWord& entry) { return entry.word == *text; });
    if (rule == kScaleRuleWords.end()) return refusal(kScaleSetting, SettingSource::url, *text);
    settings.scale = rule->value;
  }
  settings.snapshots = page::parameter("snapshots") == "1";
  return settings;
}

}  // namespace outro
